// The demo of the quick start runs to its end against the stand-in.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const path = require('path');
const { root } = require('./helpers');

test('the demo lists containers and keys, transfers a key and shows the history', () => {
  const env = { ...process.env };
  delete env.MOD_KEZ_REGISTRY;
  delete env.KEZRON_SIM_ANSWERS;
  const out = execFileSync(process.execPath, [path.join(root, 'examples', 'demo.js')], { env, encoding: 'utf8' });
  assert.match(out, /Licence manager available: true/);
  assert.match(out, /Containers of this computer: exit code 0/);
  assert.match(out, /Transfer: exit code 0/);
  assert.match(out, /kzsrv01\.corp\.example:4410/);
});
