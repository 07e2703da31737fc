// Caller texts in command documents: every text that enters a document is escaped so that the
// document stays well-formed, and a text holding a character that XML cannot carry is refused
// before anything is sent.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { setup, INVALID, command, DEMO } = require('./helpers');

const env = setup();
const { sent } = env;
const kez = env.load();

const { DONGLE, SOFT, FOLDER, DONGLE_PLUGIN } = DEMO;
const LOCAL = { name: 'localhost' };
const key = { name: 'R&D Tools', serialid: 'KZ-10001-0001', plugintype: DONGLE_PLUGIN };
// The stand-in's exit code for a document that is not well-formed.
const NOT_WELL_FORMED = 2;

// Each function with the caller text t placed in one of the texts that enter its document.
const carriers = [
  ['licence name', (t) => kez.getUpgradeInfoSync({ sourcecontainer: { id: DONGLE }, computer: LOCAL, license: { ...key, name: t } })],
  ['serial id', (t) => kez.getUpgradeInfoSync({ sourcecontainer: { id: DONGLE }, computer: LOCAL, license: { ...key, serialid: t } })],
  ['licence path', (t) => kez.upgradeLicenseKeySync({ sourcecontainer: { id: DONGLE }, oldlicense: { ...key, path: t },
    newlicense: { ...key, name: 'R&D Tools 4' } })],
  ['licence pcname', (t) => kez.downgradeLicenseKeySync({ sourcecontainer: { id: DONGLE }, oldlicense: { ...key, pcname: t },
    newlicense: { ...key, name: 'R&D Tools 3' } })],
  ['folder path', (t) => kez.createContainerSync({ container: { parentid: FOLDER, path: `C:\\Keys\\${t}` } })],
  ['computer name', (t) => kez.getMatchingLicenseKeySync({ computer: { name: `pc${t}` }, container: { id: DONGLE } })],
  ['computer domain', (t) => kez.getMatchingLicenseKeySync({ computer: { name: 'pc', domain: t }, container: { id: DONGLE } })],
  ['entry attribute', (t) => kez.getMatchingLicenseKeySync({ computer: LOCAL, container: { id: DONGLE }, entry: { modulid: t } })],
  ['history item', (t) => kez.putHistorySync({ entry: { targetComputerName: `${t};` } })],
  ['report configuration', (t) => kez.reportSetConfigSync({ entry: { server: t, versionforreport: t, daystoreport: t,
    daytoreport: t, reporttime: t } })],
  ['report server', (t) => kez.reportManualSync({ entry: { server: t } })],
  ['logbook filter', (t) => kez.getProtocolEntriesSync({ computer: LOCAL, entry: { filter: t } })],
  ['search clause', (t) => kez.searchSync({ computer: LOCAL, entry: { filtertext: t, filterproduct: t, groupoperator: t } })],
  ['language', (t) => kez.openSessionSync({ entry: { languageid: t } })],
];

test('"]]>" never stands in a document: ">" is written as "&gt;" in element text and attributes', () => {
  for (const [where, call] of carriers) {
    const { result, docs } = sent(() => call('a]]>b'));
    assert.strictEqual(docs.length, 1, where);
    assert.ok(!docs[0].includes(']]>'), `${where}: ${docs[0]}`);
    assert.ok(docs[0].includes(']]&gt;'), `${where}: ${docs[0]}`);
    assert.notStrictEqual(result.result.exitcode, NOT_WELL_FORMED, `${where}: ${JSON.stringify(result)}`);
  }
  // A transfer of a key named with "]]>" reaches the licence manager intact.
  const { docs } = sent(() => kez.transferLicenseSync({ sourcecontainer: { id: DONGLE }, destinationcontainer: { id: SOFT },
    license: { ...key, name: 'x]]>' } }));
  assert.ok(docs[0].includes('<name>x]]&gt;</name>'), docs[0]);
});

test('a text holding a character that XML cannot carry is refused and nothing is sent', () => {
  const refused = ['\u0000', '\u0001', '\u0008', '\u000B', '\u000C', '\u000E', '\u001F', '\uD800', '\uDC00',
    'a\uDC00\uD800b', '\uFFFE', '\uFFFF'];
  for (const [where, call] of carriers) {
    for (const c of refused) {
      const { result, docs } = sent(() => call(`x${c}y`));
      const name = `${where} with U+${c.charCodeAt(0).toString(16)}`;
      assert.deepStrictEqual(result, INVALID, name);
      assert.deepStrictEqual(docs, [], name);
    }
  }
  // Refused through the licence-key commands that test their keys, too.
  for (const license of [{ ...key, name: 'R&D\u0000Tools' }, { ...key, name: 'R&D Tools\uFFFF' }]) {
    const { result, docs } = sent(() => kez.transferLicenseSync({ sourcecontainer: { id: DONGLE },
      destinationcontainer: { id: SOFT }, license }));
    assert.deepStrictEqual(result, INVALID);
    assert.deepStrictEqual(docs, []);
  }
});

test('a NUL inside a folder path no longer cuts the path: nothing is created', () => {
  const paths = () => kez.getContainersSync({ computer: LOCAL }).containers.map((c) => c.path);
  const { result, docs } = sent(() => kez.createContainerSync({ container: { parentid: FOLDER, path: 'C:\\Lic\u0000enses\\z' } }));
  assert.deepStrictEqual(result, INVALID);
  assert.deepStrictEqual(docs, []);
  assert.ok(!paths().includes('C:\\Lic'), JSON.stringify(paths()));
});

test('tab, line feed, carriage return and surrogate pairs are ordinary characters', () => {
  const { result, docs } = sent(() => kez.putHistorySync({ entry: { targetComputerName: 'a\tb\nc\rd \uD83D\uDE00;' } }));
  assert.strictEqual(result.result.exitcode, 0, JSON.stringify(result));
  assert.deepStrictEqual(docs, [command('put_history', ' <source NAME="a&#x9;b&#xA;c&#xD;d \uD83D\uDE00"/>')]);
  const history = kez.getHistorySync().pclist.map((r) => r.source);
  assert.deepStrictEqual(history, ['a\tb\nc\rd \uD83D\uDE00']);
});
