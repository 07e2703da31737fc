// A search filter of deeply nested groups: the stand-in checks and applies it like the flat
// filter it stands for, and neither the synchronous nor the pool-thread call crashes.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('child_process');
const { setup, root } = require('./helpers');

// The child inherits this file's registry root and stand-in controls.
setup();

// Runs every search in a child process (a stack overflow would kill it) and returns the
// answers of both call forms as [result code, text, types of the keys found].
function searchInChild(filtertypes) {
  const script = `
    const k = require(process.env.MOD_KEZ_ROOT);
    const types = JSON.parse(process.env.FILTER_TYPES);
    const brief = (r) => [r.result.exitcode, r.result.errortext, (r.licenses || []).map((l) => l.type)];
    const parameter = (filtertype) => ({ computer: { name: 'localhost' }, entry: { filtertype } });
    const sync = types.map((t) => brief(k.searchSync(parameter(t))));
    Promise.all(types.map((t) => new Promise((done) => k.search((r) => done(brief(r)), parameter(t)))))
      .then((pooled) => console.log(JSON.stringify({ sync, pooled })));`;
  const child = spawnSync(process.execPath, ['-e', script], {
    env: { ...process.env, MOD_KEZ_ROOT: root, FILTER_TYPES: JSON.stringify(filtertypes) },
    encoding: 'utf8',
    timeout: 60000,
  });
  assert.strictEqual(child.signal, null, child.stderr);
  assert.strictEqual(child.status, 0, child.stderr);
  return JSON.parse(child.stdout);
}

test('groups nested 20,000 deep answer as the clause they hold', () => {
  const cases = [
    ['OR'.repeat(20000) + '2', '2'],
    ['ORAND'.repeat(10000) + '1', '1'],
    // A bad clause at the bottom is still found and refused.
    ['OR'.repeat(20000) + 'x', 'x'],
  ];
  const { sync, pooled } = searchInChild(cases.flat());
  for (let i = 0; i < cases.length; i++) {
    const [deep, flat] = [sync[2 * i], sync[2 * i + 1]];
    assert.deepStrictEqual(deep, flat, cases[i][1]);
    assert.deepStrictEqual(pooled[2 * i], deep, cases[i][1]);
  }
  assert.deepStrictEqual(sync[0], [0, 'Licence keys found: 1.', [2]]);
  assert.strictEqual(sync[2][2].length, 5);
  assert.match(sync[4][1], /^The search filter is not valid: /);
});
