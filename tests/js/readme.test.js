// The README's copy-and-paste set-up of the stand-in works as written: its registry snippet
// makes isAvailable true, and the Targets key it creates is the one the attached computers use.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { root } = require('./helpers');

// The sh block of a README section.
function shellBlock(readme, heading) {
  const section = readme.split(/^## /m).find((s) => s.startsWith(heading));
  assert.ok(section, `README has no section "${heading}"`);
  const block = /```sh\n([\s\S]*?)```/.exec(section);
  assert.ok(block, `README section "${heading}" has no sh block`);
  return block[1];
}

test('the README registry snippet points the module at the stand-in', () => {
  const snippet = shellBlock(fs.readFileSync(path.join(root, 'README.md'), 'utf8'),
    'Pointing the module at a client API');
  // The snippet works from the package root and writes its registry under $HOME, outside the
  // package: run it in a stand-in root whose package and stand-in are links to this one, with a
  // home of its own.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'modkez-readme-'));
  const home = path.join(dir, 'home');
  fs.mkdirSync(home);
  fs.mkdirSync(path.join(dir, 'build'));
  fs.symlinkSync(path.join(root, 'package.json'), path.join(dir, 'package.json'));
  fs.symlinkSync(path.join(root, 'index.js'), path.join(dir, 'index.js'));
  fs.symlinkSync(path.join(root, 'build', 'kezron-sim'), path.join(dir, 'build', 'kezron-sim'));
  const env = { ...process.env };
  delete env.MOD_KEZ_REGISTRY;
  const check = `
    const kez = require('./');
    const r = kez.modifyAttachedComputer({ computer: { id: '{5E1A7B2C-3D4E-4F60-8A9B-0C1D2E3F4A5B}', name: 'localhost' } });
    console.log(JSON.stringify({ stored: !r.result, listed: kez.getAttachedComputers().computers.length }));`;
  const out = execFileSync('bash', ['-euo', 'pipefail', '-c', `${snippet}\nnode -e "$CHECK"`],
    { cwd: dir, env: { ...env, HOME: home, CHECK: check }, encoding: 'utf8' });
  const lines = out.trim().split('\n');
  assert.strictEqual(lines[0], 'true');
  assert.deepStrictEqual(JSON.parse(lines[1]), { stored: true, listed: 2 });
  assert.deepStrictEqual(fs.readdirSync(path.join(dir, 'build')), ['kezron-sim']);
  fs.rmSync(dir, { recursive: true, force: true });
});
