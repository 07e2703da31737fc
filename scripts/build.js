#!/usr/bin/env node
// Configures and builds everything with CMake into build/ (offline: Node's own headers, NAN from
// node_modules).
'use strict';
const { execFileSync } = require('child_process');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '..');
const build = path.join(root, 'build');
const type = process.env.MOD_KEZ_BUILD_TYPE || 'Release';
const jobs = String(Math.max(1, Math.min(os.cpus().length, 16)));

function run(cmd, args) {
  execFileSync(cmd, args, { cwd: root, stdio: 'inherit' });
}

run('cmake', ['-S', root, '-B', build, `-DCMAKE_BUILD_TYPE=${type}`]);
run('cmake', ['--build', build, '-j', jobs]);
