// The known-computers document end to end: the text written from a list, the records read
// back from a text, escaping, the collecting rules, and documents that are malformed or hostile.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('child_process');
const { setup, root, viaCallback } = require('./helpers');

const env = setup();
const kez = env.load();

const START = '<?xml version="1.0" encoding="UTF-8" standalone="yes" ?><history>';
const END = '</history>';
const toXml = (knownComputers) => kez.knownComputers2XmlSync({ knownComputers }).knownComputers;
const fromXml = (knownComputers) => kez.xml2knownComputersSync({ knownComputers }).knownComputers;
const host = (name, port, persistent, displayname) => ({ persistent, port, displayname, name });

test('the document of a list: one host element per computer, nothing between', async () => {
  assert.deepStrictEqual(kez.knownComputers2Xml({ knownComputers: [] }), { knownComputers: START + END });
  assert.deepStrictEqual(kez.knownComputers2Xml({}), { knownComputers: START + END });
  // Names with a dot are split and not looked up; IP literals stay whole.
  assert.strictEqual(toXml([
    { name: 'pc01.corp.example', port: 4410, persistent: true, displayname: 'Lab' },
    7, null, 'pc02', // not objects: passed over
    { name: '192.0.2.10', port: 5000 },
  ]), `${START}<host name="pc01.corp.example" port="4410" persistent="true" displayname="Lab" />` +
    `<host name="192.0.2.10" port="5000" persistent="false" displayname="192.0.2.10:5000" />${END}`);
  const cb = await viaCallback(kez.knownComputers2Xml, { knownComputers: [{ name: 'a.b' }] });
  assert.deepStrictEqual(cb.args, [{ knownComputers: `${START}<host name="a.b" port="4410" persistent="false" displayname="a.b:4410" />${END}` }]);
});

test('names and display names are escaped and come back as they were', () => {
  const display = 'R&D "Lab" <1>\n\ttab\'s';
  const text = toXml([{ name: 'a&b<c".corp', displayname: display, persistent: true, port: 1 }]);
  assert.strictEqual(text, `${START}<host name="a&amp;b&lt;c&quot;.corp" port="1" persistent="true" ` +
    `displayname="R&amp;D &quot;Lab&quot; &lt;1&gt;&#xA;&#x9;tab's" />${END}`);
  // An attribute value cannot be closed early: the text stays one element.
  assert.deepStrictEqual(fromXml(text), [host('a&b<c".corp', 1, true, display)]);
});

test('round trip of a list through its document', async () => {
  const list = [
    { name: 'pc01.corp.example', port: 4410, persistent: true, displayname: 'Lab' },
    { name: 'srv.x.y', port: 65535, persistent: false, displayname: 'Ünïcødé ☃ 𝄞' },
    { name: '192.0.2.1', port: 1, persistent: false, displayname: '' },
  ];
  const cb = await viaCallback(kez.xml2knownComputers, { knownComputers: toXml(list) });
  assert.deepStrictEqual(cb.args, [{ knownComputers: [
    host('pc01.corp.example', 4410, true, 'Lab'),
    host('srv.x.y', 65535, false, 'Ünïcødé ☃ 𝄞'),
    host('192.0.2.1', 1, false, '192.0.2.1:1'),
  ] }]);
  assert.deepStrictEqual(Object.keys(cb.args[0].knownComputers[0]), ['persistent', 'port', 'displayname', 'name']);
});

test('a host whose texts XML cannot carry is left out, and every other host survives the round trip', () => {
  const list = [
    { name: 'a.one', displayname: 'A' },
    { name: 'b\u0000.two', displayname: 'B' },
    { name: 'c.three', displayname: 'C\u0001' },
    { name: 'd.four', displayname: 'D\uFFFF' },
    { name: 'e.five', displayname: 'E\uD800' },
    { name: 'f.six', displayname: 'F\t\uD83D\uDE00' },
  ];
  const text = toXml(list);
  assert.strictEqual(text, `${START}<host name="a.one" port="4410" persistent="false" displayname="A" />` +
    `<host name="f.six" port="4410" persistent="false" displayname="F&#x9;\uD83D\uDE00" />${END}`);
  assert.deepStrictEqual(fromXml(text), [host('a.one', 4410, false, 'A'), host('f.six', 4410, false, 'F\t\uD83D\uDE00')]);
});

test('reading: which host elements are collected and how their attributes are read', () => {
  const h = (attrs) => `<host ${attrs}/>`;
  const rows = [
    // [document, expected records]
    [`<history>${h('name="pc01.corp.example" port="5000" displayname="x"')}</history>`,
      [host('pc01.corp.example', 5000, false, 'x')]],
    [`<history>${h('name="a.b"')}</history>`, [host('a.b', 4410, false, 'a.b:4410')]],
    [`<history>${h('name="a.b" port=""')}</history>`, [host('a.b', 4410, false, 'a.b:4410')]],
    [`<history>${h('name="a.b" port="x9"')}</history>`, [host('a.b', 4410, false, 'a.b:4410')]],
    [`<history>${h('name="a.b" port="70000"')}</history>`, [host('a.b', 4464, false, 'a.b:4464')]],
    [`<history>${h('name="a.b" persistent="TRUE"')}${h('name="c.d" Persistent="true"')}</history>`,
      [host('a.b', 4410, true, 'a.b:4410'), host('c.d', 4410, false, 'c.d:4410')]],
    [`<history>${h('port="1" displayname="no name"')}${h('name="a.b" other="1"')}</history>`,
      [host('a.b', 4410, false, 'a.b:4410')]],
    // Outside history nothing is collected; another element inside stops collecting until
    // the next history start tag; end tags change nothing.
    [`<root>${h('name="out.side"')}<history>${h('name="in.side"')}<other/>${h('name="after.other"')}` +
      `</history>${h('name="after.end"')}<history>${h('name="again.in"')}</history></root>`,
      [host('in.side', 4410, false, 'in.side:4410'), host('again.in', 4410, false, 'again.in:4410')]],
    [`<history>${h('name="a.b"')}</history>${h('name="c.d"')}`, [host('a.b', 4410, false, 'a.b:4410')]],
    [`<r><history></history>${h('name="after.end"')}</r>`, [host('after.end', 4410, false, 'after.end:4410')]],
    [`<History>${h('name="a.b"')}</History>`, []],
  ];
  for (const [document, expected] of rows)
    assert.deepStrictEqual(fromXml(START.replace('<history>', '') + document), expected, document);
});

test('a malformed document keeps what was read before the error; other input gives an empty list', () => {
  assert.deepStrictEqual(fromXml(`${START}<host name="a.b"/><host name="c.d"/><host name=`),
    [host('a.b', 4410, false, 'a.b:4410'), host('c.d', 4410, false, 'c.d:4410')]);
  for (const input of ['not xml at all', '', 42, null, undefined, { toString: () => START }])
    assert.deepStrictEqual(kez.xml2knownComputersSync({ knownComputers: input }), { knownComputers: [] }, String(input));
  assert.deepStrictEqual(kez.xml2knownComputersSync(), { knownComputers: [] });
  // Only the text before a NUL character is read.
  assert.deepStrictEqual(fromXml(`${START}<host name="a.b"/>\u0000<host name="c.d"/>${END}`),
    [host('a.b', 4410, false, 'a.b:4410')]);
});

test('documents from outside load nothing external and cannot expand without bound', () => {
  const external = '<?xml version="1.0"?><!DOCTYPE history [<!ENTITY x SYSTEM "file:///etc/passwd">' +
    '<!ENTITY % p SYSTEM "http://127.0.0.1:9/evil.dtd"> %p;]>' +
    '<history><host name="a.b" displayname="&x;"/></history>';
  const records = fromXml(external);
  assert.ok(!JSON.stringify(records).includes('root:'), JSON.stringify(records));

  let bomb = '<!ENTITY e0 "aaaaaaaaaa">';
  for (let i = 1; i < 10; ++i) bomb += `<!ENTITY e${i} "${`&e${i - 1};`.repeat(10)}">`;
  const started = Date.now();
  const expanded = fromXml(`<?xml version="1.0"?><!DOCTYPE history [${bomb}]>` +
    '<history><host name="a.b"/><host name="c.d" displayname="&e9;"/></history>');
  assert.ok(Date.now() - started < 5000);
  // A document that declares entities is refused as a whole.
  assert.deepStrictEqual(expanded, []);
});

test('one entity of 256 KiB referenced 999 times gives the empty list at once', () => {
  // Run in a child process with a time limit: without a bound it takes seconds and gigabytes.
  const script = `
    const kez = require(${JSON.stringify(root)});
    const doc = '<?xml version="1.0"?><!DOCTYPE history [<!ENTITY big "' + 'x'.repeat(256 * 1024) + '">]>' +
      '<history><host name="a.b" displayname="' + '&big;'.repeat(999) + '"/></history>';
    const started = Date.now();
    const list = kez.xml2knownComputersSync({ knownComputers: doc }).knownComputers;
    process.stdout.write(JSON.stringify({ list, ms: Date.now() - started }));`;
  const child = spawnSync(process.execPath, ['-e', script], { timeout: 30000, encoding: 'utf8' });
  assert.strictEqual(child.status, 0, `${child.signal} ${child.stderr}`);
  const { list, ms } = JSON.parse(child.stdout);
  assert.deepStrictEqual(list, []);
  assert.ok(ms < 2000, `took ${ms} ms`);
});

test('a DOCTYPE with an internal subset is refused before its attribute defaults apply', () => {
  // 269 KB that would become 999 names of 262,144 characters: in a child process with a time
  // limit. A DOCTYPE without internal subset still reads.
  const script = `
    const kez = require(${JSON.stringify(root)});
    const read = (doc) => kez.xml2knownComputersSync({ knownComputers: doc }).knownComputers;
    const started = Date.now();
    const list = read('<!DOCTYPE history [<!ATTLIST host name CDATA "' + 'x'.repeat(262144) + '">]><history>' +
      '<host/>'.repeat(999) + '</history>');
    const ms = Date.now() - started;
    const small = read('<!DOCTYPE history [<!ATTLIST host name CDATA "a.b">]><history><host/></history>');
    const external = read('<!DOCTYPE history SYSTEM "history.dtd"><history><host name="a.b"/></history>');
    process.stdout.write(JSON.stringify({ list, ms, small, external: external.map((h) => h.name),
      rss: process.memoryUsage().rss }));`;
  const child = spawnSync(process.execPath, ['-e', script], { timeout: 30000, encoding: 'utf8' });
  assert.strictEqual(child.status, 0, `${child.signal} ${child.stderr}`);
  const { list, ms, small, external, rss } = JSON.parse(child.stdout);
  assert.deepStrictEqual(list, []);
  assert.deepStrictEqual(small, []);
  assert.deepStrictEqual(external, ['a.b']);
  assert.ok(ms < 2000, `took ${ms} ms`);
  assert.ok(rss < 512 * 1048576, `RSS ${rss}`);
});
