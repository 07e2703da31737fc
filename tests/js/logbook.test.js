// The logbook and search functions end to end against the stand-in: the command documents they
// send, their results, and the error results.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { setup, root, viaCallback, DECLARATION, INVALID, command } = require('./helpers');

const env = setup();
const { documents, sent } = env;
const kez = env.load();

const LOCAL = { name: 'localhost' };
const PROTOCOL_FIELDS = ['application', 'destinationhost', 'displayname', 'inithost', 'license',
  'loggingbase', 'methode', 'result', 'resulttext', 'serialid', 'sourcehost', 'starttime',
  'stoptime', 'type', 'user', 'version'];


test('getProtocolEntries writes the entries element only when a limit is given', () => {
  const source = '<source NAME="localhost"/>';
  const cases = [
    [{}, source, ['result']],
    [{ count: '10' }, `${source}<entries COUNT="10" SYSTEM="0"/>`, ['entryresults', 'result']],
    // Attribute order is fixed whatever the object's order; the filter text is escaped.
    [{ filter: 'a"<&b', dateto: '2025-12', datefrom: '2025-01-01', count: '10' },
      `${source}<entries COUNT="10" DATE_FROM="2025-01-01" DATE_TO="2025-12" FILTER="a&quot;&lt;&amp;b" SYSTEM="0"/>`,
      ['entryresults', 'result']],
    // Empty texts and texts of the wrong type count as not given.
    [{ count: 10, filter: '' }, source, ['result']],
  ];
  for (const [entry, content, keys] of cases) {
    const { result, docs } = sent(() => kez.getProtocolEntriesSync({ computer: LOCAL, entry }));
    assert.deepStrictEqual(docs, [command('get_protocol_entries', content)], JSON.stringify(entry));
    assert.strictEqual(result.result.exitcode, 0, JSON.stringify(result));
    // Without a limit the answer's logbook records are not read.
    assert.deepStrictEqual(Object.keys(result).sort(), keys, JSON.stringify(entry));
  }
});

test('getProtocolEntries lists typed records of the field set; the computer is named alone', () => {
  const { result, docs } = sent(() => kez.getProtocolEntries({ computer: { name: 'localhost', port: 5000 },
    entry: { count: '2' } }));
  assert.ok(docs[0].includes('<source NAME="localhost"/>'), docs[0]);
  // The newest two entries that are not system entries, newest record first.
  assert.deepStrictEqual(result.entryresults.map((e) => e.methode), ['delete_licensekey', 'upgrade_licensekey']);
  const upgrade = result.entryresults[1];
  assert.strictEqual(upgrade.type, 1);
  assert.strictEqual(upgrade.displayname, 'R&D Tools 2024');
  assert.strictEqual(upgrade.user, 'ben');
  for (const record of result.entryresults)
    for (const name of Object.keys(record)) assert.ok(PROTOCOL_FIELDS.includes(name), name);

  const filtered = kez.getProtocolEntries({ computer: LOCAL, entry: { filter: 'trial <demo>' } });
  assert.deepStrictEqual(filtered.entryresults.map((e) => e.serialid), ['KZ-10001-0099']);
  const none = kez.getProtocolEntries({ computer: LOCAL, entry: { datefrom: '2030' } });
  assert.deepStrictEqual(none.entryresults, []);
});

test('search composes its filter from the given fields', () => {
  const cases = [
    [{}, '<filter ></filter>'],
    [{ filteroperator: 'OR', filtericase: '1' }, '<filter operator="OR" icase="1"></filter>'],
    [{ filtericase: 'true' }, '<filter  icase="true"></filter>'],
    // A version range is one clause, minimum first.
    [{ filtermaxversion: '12', filterminversion: '3' }, '<filter ><clause version_min="3" version_max="12"/></filter>'],
    [{ filtermaxversion: '12' }, '<filter ><clause version_max="12"/></filter>'],
    [{ filterminversion: '3', filterversionless: '9' },
      '<filter ><clause version_less="9"/><clause version_min="3"/></filter>'],
    // The product clause stays outside the group; the group closes just before the filter.
    [{ groupoperator: 'OR', filterproduct: 'CAD', filtertype: '1', filterstate: '2', filtertext: 'a\\b',
      filteruser: 'anna', filterversionless: '20', filterminversion: '1', filtermaxversion: '15' },
    '<filter ><clause product="CAD"/><group operator="OR"><clause type="1"/><clause state="2"/>' +
      '<clause text="a\\\\b"/><clause user="anna"/><clause version_less="20"/>' +
      '<clause version_min="1" version_max="15"/></group></filter>'],
    [{ filtertext: 'ORa,b/OR' }, '<filter ><group operator="OR"><clause text="a"/><clause text="b"/></group></filter>'],
    // Every caller text is escaped.
    [{ filterproduct: 'C"A<D&', filteroperator: '"x', groupoperator: 'A"ND', filtermaxversion: '"' },
      '<filter operator="&quot;x"><clause product="C&quot;A&lt;D&amp;"/><group operator="A&quot;ND">' +
      '<clause version_max="&quot;"/></group></filter>'],
  ];
  for (const [entry, filter] of cases) {
    const { docs } = sent(() => kez.searchSync({ computer: LOCAL, entry }));
    assert.deepStrictEqual(docs, [command('search', `<source NAME="localhost:0"/>${filter}`)], JSON.stringify(entry));
  }
});

test('search returns the licence keys the filter admits, with their licenser', () => {
  const r = kez.search({ computer: LOCAL, entry: { filterproduct: 'CAD' } });
  assert.strictEqual(r.result.exitcode, 0);
  assert.deepStrictEqual(Object.keys(r).sort(), ['licenses', 'result']);
  assert.deepStrictEqual(r.licenses.map((l) => l.name), ['CAD Suite Professional']);
  assert.strictEqual(r.licenses[0].licensername, 'Kezron dongle 10001');
  assert.strictEqual(r.licenses[0].productversion, 12);
  assert.strictEqual(Object.keys(r.licenses[0]).length, 21);
  const range = kez.search({ computer: LOCAL, entry: { filterminversion: '5', filtermaxversion: '5' } });
  assert.ok(range.licenses.length > 0);
  for (const key of range.licenses) assert.strictEqual(key.productversion, 5, key.name);
  assert.deepStrictEqual(kez.search({ computer: LOCAL, entry: { filterproduct: 'none' } }).licenses, []);
});

test('deleteProtocolEntries removes the range and always writes the entries element', () => {
  const ids = () => kez.getProtocolEntries({ computer: LOCAL, entry: { count: '100' } }).entryresults
    .map((e) => e.loggingbase);
  assert.deepStrictEqual(ids(), ['4', '3', '1']);
  const done = kez.deleteProtocolEntries({ computer: LOCAL, entry: { begin: 3, end: 3 } });
  assert.strictEqual(done.result.exitcode, 0);
  assert.deepStrictEqual(ids(), ['4', '1']);

  const cases = [
    [{ end: 5 }, '<entries END="5" SYSTEM="0"/>'],
    [{ end: 5, begin: 3 }, '<entries BEGIN="3" END="5" SYSTEM="0"/>'],
    // -1, undefined and null count as not given.
    [{ begin: -1, end: null }, '<entries SYSTEM="0"/>'],
    [{ begin: undefined, end: 4 }, '<entries END="4" SYSTEM="0"/>'],
  ];
  for (const [entry, entries] of cases) {
    const { result, docs } = sent(() => kez.deleteProtocolEntriesSync({ computer: { name: '127.0.0.1', port: 9 }, entry }));
    assert.deepStrictEqual(docs, [command('del_protocol_entries', `<source NAME="127.0.0.1:9"/>${entries}`)],
      JSON.stringify(entry));
    assert.deepStrictEqual(Object.keys(result), ['result']);
  }
});

test('deleteProtocolEntries refuses a begin or end that is given but no 32-bit integer', () => {
  const before = kez.getProtocolEntries({ computer: LOCAL, entry: { count: '100' } }).entryresults.length;
  for (const bad of ['x', '3', 2.5, 2 ** 31, -(2 ** 31) - 1, {}, [], true, NaN]) {
    for (const entry of [{ begin: bad, end: 4 }, { begin: 1, end: bad }]) {
      const { result, docs } = sent(() => kez.deleteProtocolEntriesSync({ computer: LOCAL, entry }));
      assert.deepStrictEqual(result, INVALID, String(bad));
      assert.deepStrictEqual(docs, [], String(bad));
    }
  }
  assert.strictEqual(kez.getProtocolEntries({ computer: LOCAL, entry: { count: '100' } }).entryresults.length, before);
});

test('a computer that does not resolve is answered without sending anything', () => {
  const computers = [undefined, {}, { name: '' }, { name: 'pc-unknown.invalid' }, { name: 'a"b' }, { name: 'localhost:x' }];
  const calls = [
    (computer) => kez.getProtocolEntries({ computer, entry: { count: '1' } }),
    (computer) => kez.deleteProtocolEntries({ computer, entry: { begin: 1 } }),
    (computer) => kez.search({ computer, entry: { filterproduct: 'CAD' } }),
  ];
  for (const call of calls) {
    for (const computer of computers) {
      const { result, docs } = sent(() => call(computer));
      assert.deepStrictEqual(result, INVALID, `${call} ${JSON.stringify(computer)}`);
      assert.deepStrictEqual(docs, []);
    }
  }
  assert.deepStrictEqual(sent(() => kez.searchSync()).result, INVALID);
});

test('failed exchanges reach JavaScript as the result alone', () => {
  const cases = [
    [{ status: 7 }, -6007],
    [{ xml: '<get_protocol_entries_result><result ERRORCODE="0"' }, -2],
  ];
  for (const [answer, code] of cases) {
    for (const [name, call] of [
      ['get_protocol_entries', () => kez.getProtocolEntries({ computer: LOCAL, entry: { count: '5' } })],
      ['search', () => kez.search({ computer: LOCAL })],
    ]) {
      env.clearAnswers();
      env.answer(name, answer);
      const r = call();
      assert.deepStrictEqual(Object.keys(r), ['result'], `${name} ${JSON.stringify(answer)}`);
      assert.strictEqual(r.result.exitcode, code);
    }
  }
  env.clearAnswers();
});

test('each function gives the same result through its callback and its twin', async () => {
  const calls = [
    ['getProtocolEntries', { computer: LOCAL, entry: { count: '3' } }],
    ['search', { computer: LOCAL, entry: { filtertext: 'CAD' } }],
    ['deleteProtocolEntries', { computer: { name: 'nowhere.invalid' } }],
  ];
  for (const [name, parameter] of calls) {
    const sync = kez[`${name}Sync`](parameter);
    const { args, returned } = await viaCallback(kez[name], parameter);
    assert.strictEqual(returned, undefined);
    assert.deepStrictEqual(args, [sync], name);
    assert.deepStrictEqual(kez[name](parameter), sync, name);
  }
});

const wrapper = ['/usr/lib/x86_64-linux-gnu/libnss_wrapper.so', '/usr/lib/libnss_wrapper.so']
  .find((p) => fs.existsSync(p));
// The wrapper joins what is preloaded already (a sanitizer runtime, say) instead of replacing it.
const preload = (library) => [process.env.LD_PRELOAD, library].filter(Boolean).join(' ');

test('the logbook is read by the computer name alone, deleted and searched by its key text', { skip: !wrapper }, () => {
  const script = `
    const k = require(process.env.MOD_KEZ_ROOT);
    for (const computer of [{ name: 'pc01', domain: 'corp.example', port: 5000 }, { name: 'pc01' }]) {
      k.getProtocolEntries({ computer, entry: { count: '1' } });
      k.deleteProtocolEntries({ computer });
      k.search({ computer });
    }`;
  env.clearLog();
  execFileSync(process.execPath, ['-e', script], {
    env: { ...process.env, MOD_KEZ_ROOT: root, LD_PRELOAD: preload(wrapper),
      NSS_WRAPPER_HOSTS: path.join(root, 'tests', 'cpp', 'fixtures', 'hosts') },
  });
  const names = documents().map((d) => /<source NAME="([^"]*)"\/>/.exec(d)[1]);
  assert.deepStrictEqual(names, ['pc01', 'pc01.corp.example:5000', 'pc01.corp.example:5000', 'pc01', 'pc01:0', 'pc01:0']);
});
