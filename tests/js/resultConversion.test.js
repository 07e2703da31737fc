// How answers reach JavaScript: property order and attributes of records that share their
// names, texts in every range of characters, and answer files of the stand-in that change.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { setup, viaCallback } = require('./helpers');

const env = setup();
const kez = env.load();

const DONGLE = '{6B1F0C2E-5A3D-4E8B-9C71-2F4D8A6B3E01}';
const ARGS = { container: { id: DONGLE } };
const answer = (keys) => '<?xml version="1.0" encoding="UTF-8"?><get_list_objects_result>' +
  '<result ERRORCODE="0" TEXT="OK"/>' +
  keys.map((fields) => `<licensekey>${fields.map(([k, v]) => `<${k} VALUE="${v}"/>`).join('')}</licensekey>`).join('') +
  '</get_list_objects_result>';

function assertReadOnlyData(object, label) {
  for (const name of Object.keys(object)) {
    const d = Object.getOwnPropertyDescriptor(object, name);
    assert.deepStrictEqual(
      { writable: d.writable, enumerable: d.enumerable, configurable: d.configurable, get: d.get },
      { writable: false, enumerable: true, configurable: true, get: undefined }, `${label}.${name}`);
  }
}

test('records are read-only, enumerable and configurable, their properties newest first', async () => {
  // Records with the same names, one with its names in another order, one with fewer and
  // one with a name more.
  const same = (n) => [['name', `K${n}`], ['count', n], ['tkpz', `T${n}`], ['statelog', n]];
  const keys = [same(1), same(2), [['tkpz', 'T3'], ['name', 'K3'], ['count', 3], ['statelog', 3]],
    same(4), [['name', 'K5'], ['count', 5]], [...same(6), ['user', 'u6']], same(7)];
  env.answer('get_list_objects', { xml: answer(keys) });
  for (const r of [kez.getLicensesSync(ARGS), (await viaCallback(kez.getLicenses, ARGS)).args[0]]) {
    assert.deepStrictEqual(Object.keys(r).sort(), ['licenses', 'result']);
    assertReadOnlyData(r, 'result object');
    assertReadOnlyData(r.result, 'result');
    assert.strictEqual(r.licenses.length, keys.length);
    // The last record of the answer first; in each, the last field first.
    r.licenses.forEach((record, i) => {
      const fields = keys[keys.length - 1 - i];
      assert.deepStrictEqual(Object.keys(record), fields.map(([k]) => k).reverse(), `record ${i}`);
      assert.deepStrictEqual({ ...record },
        Object.fromEntries(fields.map(([k, v]) => [k, typeof v === 'number' ? v : String(v)])));
      assertReadOnlyData(record, `record ${i}`);
      assert.ok(Object.isExtensible(record));
      assert.strictEqual(Object.getPrototypeOf(record), Object.prototype);
    });
    // Read-only: assignment fails, deletion and redefinition succeed, on each record alone.
    const [first, second] = r.licenses;
    assert.throws(() => { 'use strict'; first.name = 'x'; }, TypeError);
    assert.strictEqual(delete first.name, true);
    assert.strictEqual(first.name, undefined);
    assert.strictEqual(second.name, 'K6');
    Object.defineProperty(second, 'count', { value: 99, writable: true });
    assert.strictEqual(second.count, 99);
    assert.strictEqual(r.licenses[2].count, 5);
  }
  env.clearAnswers();
});

test('texts of every range of characters arrive the same in both call forms', async () => {
  const texts = [
    'plain ASCII', '', 'Zoë Müller ÿ', '\u0080\u00a0\u00ff', 'Ǆ€ Latin-1 and beyond é',
    '東京 支店', 'é東', 'emoji 😀 pair', 'Ā', `${'long '.repeat(60)}é`,
  ];
  const escape = (t) => t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');
  const keys = texts.map((t, i) => [['name', escape(t)], ['serialid', `S${i}`]]);
  env.answer('get_list_objects', { xml: answer(keys) });
  for (const r of [kez.getLicensesSync(ARGS), (await viaCallback(kez.getLicenses, ARGS)).args[0]])
    assert.deepStrictEqual(r.licenses.map((l) => l.name), [...texts].reverse());

  // An answer file of some megabytes, whose characters of two, three and four bytes in UTF-8
  // fall on every offset, is read in pieces without losing any of them.
  const many = Array.from({ length: 30000 }, (_, i) => `${'x'.repeat(i % 4)}é東😀${i}`);
  env.answer('get_list_objects', { xml: answer(many.map((t) => [['name', t]])) });
  assert.deepStrictEqual(kez.getLicensesSync(ARGS).licenses.map((l) => l.name), many.reverse());
  env.clearAnswers();
});

test("the stand-in sends an answer file again until it changes", async () => {
  const file = path.join(env.answers, 'get_list_objects.xml');
  const first = answer([[['name', 'AAAA']]]);
  const second = answer([[['name', 'BBBB']]]);
  assert.strictEqual(first.length, second.length);
  const names = () => kez.getLicensesSync(ARGS).licenses.map((l) => l.name);

  // Just written, rewritten at once with the same size: each content is read.
  fs.writeFileSync(file, first);
  assert.deepStrictEqual(names(), ['AAAA']);
  fs.writeFileSync(file, second);
  assert.deepStrictEqual(names(), ['BBBB']);

  // Once the file has stood for a while its text is kept; a same-sized rewrite, even with the
  // old modification time put back, and a replacement are still seen.
  fs.writeFileSync(file, first);
  await new Promise((resolve) => setTimeout(resolve, 1100));
  assert.deepStrictEqual(names(), ['AAAA']);
  assert.deepStrictEqual(names(), ['AAAA']);
  const { atime, mtime } = fs.statSync(file);
  fs.writeFileSync(file, second);
  fs.utimesSync(file, atime, mtime);
  assert.deepStrictEqual(names(), ['BBBB']);
  await new Promise((resolve) => setTimeout(resolve, 1100));
  assert.deepStrictEqual(names(), ['BBBB']);
  fs.writeFileSync(`${file}.new`, first);
  fs.renameSync(`${file}.new`, file);
  assert.deepStrictEqual(names(), ['AAAA']);
  fs.rmSync(file);
  assert.strictEqual(kez.getLicensesSync(ARGS).result.exitcode, 0);
  assert.notDeepStrictEqual(names(), ['AAAA']);
});

test('setters on Array.prototype see no record, and every record keeps its own values', async () => {
  const keys = [1, 2, 3, 4].map((n) => [['name', `K${n}`], ['count', n]]);
  env.answer('get_list_objects', { xml: answer(keys) });
  // One setter freezes what it is given, one adds a property to it; neither must run.
  const seen = [];
  const setters = {
    1: (record) => { seen.push(1); Object.freeze(record); },
    2: (record) => { seen.push(2); record.added = true; },
  };
  for (const [index, set] of Object.entries(setters))
    Object.defineProperty(Array.prototype, index, { set, configurable: true });
  try {
    for (const r of [kez.getLicensesSync(ARGS), (await viaCallback(kez.getLicenses, ARGS)).args[0]]) {
      assert.strictEqual(r.licenses.length, 4);
      assert.deepStrictEqual(r.licenses.map((l) => ({ ...l })),
        [4, 3, 2, 1].map((n) => ({ count: n, name: `K${n}` })));
      r.licenses.forEach((l, i) => {
        assert.ok(Object.prototype.hasOwnProperty.call(r.licenses, i), `element ${i} is the array's own`);
        assert.ok(!Object.isFrozen(l) && !('added' in l), `record ${i}`);
      });
    }
    assert.deepStrictEqual(seen, []);
  } finally {
    for (const index of Object.keys(setters)) delete Array.prototype[index];
    env.clearAnswers();
  }
});
