#!/usr/bin/env node
// Runs the whole test suite: the C++ unit tests (CTest) and the JavaScript tests (node --test).
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const root = path.resolve(__dirname, '..');
let failed = false;

function run(cmd, args, options = {}) {
  const r = spawnSync(cmd, args, { cwd: root, stdio: 'inherit', ...options });
  if (r.status !== 0) failed = true;
}

run('ctest', ['--test-dir', path.join(root, 'build'), '--output-on-failure', '--no-tests=error', '-j', '8']);

const jsDir = path.join(root, 'tests', 'js');
const files = fs.readdirSync(jsDir).filter((f) => f.endsWith('.test.js')).sort()
  .map((f) => path.join('tests', 'js', f));
run(process.execPath, ['--test', '--test-concurrency=4', ...files]);

process.exit(failed ? 1 : 0);
