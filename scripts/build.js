#!/usr/bin/env node
// Configures and builds with CMake into build/ (offline: Node's own headers, NAN from
// node_modules): the add-on and the licence-manager stand-in, and with --tests the C++ unit
// tests as well (npm test passes it; npm install does not, so installing needs no GoogleTest).
'use strict';
const { execFileSync } = require('child_process');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '..');
const build = path.join(root, 'build');
const type = process.env.MOD_KEZ_BUILD_TYPE || 'Release';
const tests = process.argv.includes('--tests') ? 'ON' : 'OFF';
const jobs = String(Math.max(1, Math.min(os.cpus().length, 16)));

function run(cmd, args) {
  execFileSync(cmd, args, { cwd: root, stdio: 'inherit' });
}

run('cmake', ['-S', root, '-B', build, `-DCMAKE_BUILD_TYPE=${type}`, `-DMODKEZ_BUILD_TESTS=${tests}`]);
run('cmake', ['--build', build, '-j', jobs]);
