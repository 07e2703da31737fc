// A first walk through the module against the stand-in licence manager.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '..');
const registry = fs.mkdtempSync(path.join(os.tmpdir(), 'modkez-demo-'));
const key = path.join(registry, 'HKEY_LOCAL_MACHINE', 'Software', 'CORVANE', 'PLOVA', 'Global');
fs.mkdirSync(key, { recursive: true });
fs.writeFileSync(path.join(key, 'SharedPath.sz'),
  Buffer.from(path.join(root, 'build', 'kezron-sim') + '\0', 'utf16le'));
process.env.MOD_KEZ_REGISTRY = registry;

const kez = require(root);
console.log('Licence manager available:', kez.isAvailable());
console.log('Abort of the running task:', JSON.stringify(kez.abortTask()));
