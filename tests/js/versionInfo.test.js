// The two version readers: the product version's major number and the file-version digits,
// each keeping the last successful read.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { setup, viaCallback } = require('./helpers');
const { buildPe } = require('./peFile');

const env = setup();
const kez = env.load();

function file(name, options) {
  const p = path.join(env.dir, name);
  fs.writeFileSync(p, options === null ? Buffer.from('not a program') : buildPe(options));
  return p;
}

test('getVersionInfo answers the product major number and keeps the last one read', async () => {
  const v61 = file('v61.exe', { productVersion: [6, 1] });
  const none = file('none.exe', { version: false });
  // First call of the process on a file without a version: 0.
  assert.strictEqual(kez.getVersionInfo({ entry: { filepath: none } }), '0');
  assert.strictEqual(kez.getVersionInfo({}), '');
  assert.strictEqual(kez.getVersionInfoSync({ entry: { filepath: v61 } }), '6');
  assert.strictEqual(kez.getVersionInfo({ entry: { filepath: none } }), '6');
  assert.strictEqual(kez.getVersionInfo({ entry: { filepath: path.join(env.dir, 'missing') } }), '6');
  const { args } = await viaCallback(kez.getVersionInfo, { entry: { filepath: v61 } });
  assert.deepStrictEqual(args, ['6']);
});

test('getFileVersionInfoForPxt answers the file version as digit pairs', () => {
  const cases = [
    [[5, 4], '00050004'],
    [[12, 345], '00120345'],
    [[1234, 1], '12340001'],
    [[10000, 0], '100000000'],
  ];
  for (const [version, digits] of cases) {
    const p = file(`f${version.join('_')}.exe`, { fileVersion: version });
    assert.strictEqual(kez.getFileVersionInfoForPxt({ entry: { filepath: p } }), digits);
  }
  const v54 = file('v54.exe', { fileVersion: [5, 4] });
  assert.strictEqual(kez.getFileVersionInfoForPxt({ entry: { filepath: v54 } }), '00050004');
  // Without a path, or with a file that has no version resource, the last digits stay.
  assert.strictEqual(kez.getFileVersionInfoForPxt({}), '00050004');
  assert.strictEqual(kez.getFileVersionInfoForPxt({ entry: { filepath: file('garbage.exe', null) } }),
    '00050004');
  // A readable resource without the fixed record empties the digits.
  assert.strictEqual(kez.getFileVersionInfoForPxt({ entry: { filepath: file('nofixed.exe', { fixed: false }) } }),
    '');
  assert.strictEqual(kez.getFileVersionInfoForPxt({}), '');
});
