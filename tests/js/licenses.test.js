// The licence-key functions end to end against the stand-in: command documents, results,
// changes of the stand-in's state, and every error result.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { setup, viaCallback, DECLARATION, INVALID, DEMO } = require('./helpers');

const env = setup();
const { documents, sent } = env;
const kez = env.load();

const { DONGLE, SOFT, FOLDER, DONGLE_PLUGIN } = DEMO;
const OK = { exitcode: 0, errortext: 'OK' };

const names = (r) => r.licenses.map((l) => l.name);
// A result the licence manager answered with success, holding exactly these further keys.
function assertDone(r, keys = ['result']) {
  assert.strictEqual(r.result.exitcode, 0, JSON.stringify(r));
  assert.strictEqual(typeof r.result.errortext, 'string');
  assert.deepStrictEqual(Object.keys(r).sort(), [...keys].sort());
}
const rdTools = { name: 'R&D Tools', serialid: 'KZ-10001-0001', plugintype: DONGLE_PLUGIN };

test('getLicenses sends its command document and lists the keys, newest record first', () => {
  const { result, docs } = sent(() => kez.getLicensesSync({ container: { id: DONGLE.toLowerCase() } }));
  assert.deepStrictEqual(docs, [
    `${DECLARATION}<get_list_objects><source GUID="${DONGLE}"/><filter>0</filter><flag>1</flag></get_list_objects>`,
  ]);
  assert.deepStrictEqual(result.result, OK);
  // The stand-in lists R&D Tools, CAD Suite Professional, Simulation Pack in this order.
  assert.deepStrictEqual(names(result), ['Simulation Pack', 'CAD Suite Professional', 'R&D Tools']);
  const sim = result.licenses[0];
  assert.strictEqual(sim.displayname, 'Simulation Pack "Beta" <x64>');
  assert.strictEqual(sim.count, 1);
  assert.strictEqual(sim.timestep, 30);
  assert.strictEqual(sim.statelog, 2);
  assert.strictEqual(sim.plugintype, DONGLE_PLUGIN);
  assert.strictEqual(Object.keys(sim).length, 20);
  // Long texts with entities arrive whole.
  const office = kez.getLicenses({ container: { id: SOFT } }).licenses.find((l) => l.name === 'Office Analytics');
  assert.strictEqual(office.path.length, 323);
});

test('a key moves with transferLicense and comes back', () => {
  const move = (from, to) => kez.transferLicenseSync({
    sourcecontainer: { id: from }, destinationcontainer: { id: to }, license: rdTools,
  });
  const { result, docs } = sent(() => move(DONGLE, SOFT));
  assertDone(result);
  assert.strictEqual(result.result.value, 1);
  assert.ok(docs[0].includes(`<source GUID="${DONGLE}"/><destination GUID="${SOFT}"/>` +
    `<licensekey><name>R&amp;D Tools</name><serialid>KZ-10001-0001</serialid><path></path>` +
    `<pcname></pcname><plugintype>${DONGLE_PLUGIN}</plugintype></licensekey>`), docs[0]);
  assert.ok(!names(kez.getLicenses({ container: { id: DONGLE } })).includes('R&D Tools'));
  assert.ok(names(kez.getLicenses({ container: { id: SOFT } })).includes('R&D Tools'));
  // A second transfer from the old place fails in the licence manager, not in the module.
  assert.notStrictEqual(move(DONGLE, SOFT).result.exitcode, 0);
  assert.strictEqual(move(SOFT, DONGLE).result.exitcode, 0);
  assert.ok(names(kez.getLicenses({ container: { id: DONGLE } })).includes('R&D Tools'));
});

test('upgrade and downgrade replace the key; deleteLicenseKey removes one', () => {
  const upgraded = { name: 'R&D Tools 4', serialid: 'KZ-10001-0101', plugintype: DONGLE_PLUGIN };
  const { result, docs } = sent(() => kez.upgradeLicenseKey({
    sourcecontainer: { id: DONGLE }, oldlicense: rdTools, newlicense: upgraded,
  }));
  assertDone(result);
  assert.match(docs[0], /<upgrade_licensekey><source GUID="[^"]+"\/><old><licensekey>.*<\/licensekey><\/old><upgrade><licensekey>.*<\/licensekey><\/upgrade><\/upgrade_licensekey>$/);
  assert.ok(names(kez.getLicenses({ container: { id: DONGLE } })).includes('R&D Tools 4'));
  const down = kez.downgradeLicenseKeySync({ sourcecontainer: { id: DONGLE }, oldlicense: upgraded, newlicense: rdTools });
  assertDone(down);
  assert.ok(names(kez.getLicenses({ container: { id: DONGLE } })).includes('R&D Tools'));

  const archive = { name: 'Archive Viewer', serialid: '', plugintype: '{CE47C258-A2B3-4008-A7B7-15D6EE1DF515}' };
  const deleted = kez.deleteLicenseKey({ sourcecontainer: { id: FOLDER }, license: archive });
  assertDone(deleted);
  assert.strictEqual(deleted.result.value, 1);
  assert.deepStrictEqual(names(kez.getLicenses({ container: { id: FOLDER } })), []);
});

test('metadata, offline keys, upgrade information and matching keys', () => {
  const meta = kez.getLicenseMetadata({ container: { id: DONGLE }, license: rdTools });
  assertDone(meta, ['result', 'license']);
  assert.strictEqual(typeof meta.license.metadata, 'string');
  assert.match(meta.license.metadata, /R&D Tools/);

  assertDone(kez.getOfflineTransferableLks({ container: { id: DONGLE } }));
  const info = sent(() => kez.getUpgradeInfo({ sourcecontainer: { id: DONGLE }, computer: { name: 'localhost' }, license: rdTools }));
  assert.ok(info.docs[0].includes(`<source GUID="${DONGLE}"/><destination NAME="localhost:0"/><licensekey>`));
  assert.deepStrictEqual(names(info.result), ['R&D Tools 4']);

  // The key text of the computer is escaped; both entry attributes are written, empty or not.
  const match = sent(() => kez.getMatchingLicenseKey({ computer: { name: 'a"b&c<' }, container: { id: DONGLE }, entry: { modulid: 'RDT' } }));
  assert.ok(match.docs[0].includes(
    `<get_matching_licensekeys><source GUID="${DONGLE}" NAME= "a&quot;b&amp;c&lt;:0" MODUL_ID="RDT" VERSION=""/></get_matching_licensekeys>`),
  match.docs[0]);
  assert.deepStrictEqual(Object.keys(match.result), ['result']);

  const offline = kez.deleteOffline({ container: { id: DONGLE } });
  assertDone(offline, ['result', 'output']);
  assert.deepStrictEqual(offline.output, { value: 1 });
  assert.ok(!names(kez.getLicenses({ container: { id: DONGLE } })).includes('Simulation Pack'));
});

test('invalid parameters are answered without sending anything', () => {
  const cases = [
    () => kez.getLicenses(),
    () => kez.getLicenses({ container: { id: DONGLE.slice(1, -1) } }),
    () => kez.getLicenses({ container: { id: '{00000000-0000-0000-0000-000000000000}' } }),
    () => kez.deleteOffline({ container: 5 }),
    () => kez.transferLicense({ sourcecontainer: { id: DONGLE }, destinationcontainer: { id: 'x' }, license: rdTools }),
    () => kez.transferLicense({ sourcecontainer: { id: DONGLE }, destinationcontainer: { id: SOFT },
      license: { ...rdTools, plugintype: '{00000000-0000-0000-0000-000000000000}' } }),
    () => kez.deleteLicenseKey({ sourcecontainer: { id: DONGLE }, license: { ...rdTools, name: '' } }),
    () => kez.upgradeLicenseKey({ sourcecontainer: { id: DONGLE }, oldlicense: rdTools }),
    () => kez.getUpgradeInfo({ sourcecontainer: { id: DONGLE }, computer: { name: 'pc01:x' }, license: rdTools }),
    () => kez.getLicenseMetadata({ container: { id: DONGLE } }),
    () => kez.getMatchingLicenseKey({ computer: { name: 'localhost' } }),
  ];
  for (const call of cases) {
    const { result, docs } = sent(call);
    assert.deepStrictEqual(result, INVALID, call.toString());
    assert.deepStrictEqual(docs, [], call.toString());
  }
});

test('answers that fail reach JavaScript as error results', () => {
  const list = () => kez.getLicenses({ container: { id: DONGLE } });
  const cases = [
    [{ status: 5 }, { exitcode: -6005, errortext: 'The Kezron did not respond.' }],
    [{ status: 4294967295 }, { exitcode: -5999, errortext: 'The Kezron did not respond.' }],
    [{ xml: '<get_list_objects_result><result ERRORCODE="0"' },
      { exitcode: -2, errortext: 'The XML coming in as result is invalid.' }],
    [{ xml: '<get_list_objects_result/>' },
      { exitcode: -100, errortext: 'The third-party component called has not returned any exit code.' }],
    [{ xml: '<get_list_objects_result><result ERRORCODE="10" TEXT="No such container"/></get_list_objects_result>' },
      { exitcode: 10, errortext: 'No such container' }],
  ];
  for (const [answer, expected] of cases) {
    env.clearAnswers();
    env.answer('get_list_objects', answer);
    assert.deepStrictEqual(list().result, expected, JSON.stringify(answer));
  }
  env.clearAnswers();

  // No shared session: the opening failed and wrote handle 0.
  env.answer('KezSessionInit', { status: 3 });
  assert.strictEqual(kez.isAvailable(), true);
  const { result, docs } = sent(list);
  assert.deepStrictEqual(result, { result: { exitcode: -3005, errortext: 'The Kezron did not respond.' } });
  assert.deepStrictEqual(docs, []);
  env.clearAnswers();
  assert.strictEqual(kez.isAvailable(), true);
  assert.deepStrictEqual(list().result, OK);
});

test('element texts split at entities and long texts are kept whole', () => {
  const longPath = 'C:\\' + 'deep&amp;folder\\'.repeat(40) + 'key.kzl';
  env.answer('get_list_objects', {
    xml: '<?xml version="1.0"?><get_list_objects_result><result ERRORCODE="0" TEXT="OK"/>' +
      `<licensekey><name>R&amp;D Tools</name><path>${longPath}</path><count>1&#50;</count></licensekey>` +
      '</get_list_objects_result>',
  });
  const r = kez.getLicenses({ container: { id: DONGLE } });
  env.clearAnswers();
  assert.deepStrictEqual(r.licenses, [{ count: 12, path: longPath.replace(/&amp;/g, '&'), name: 'R&D Tools' }]);
  assert.ok(r.licenses[0].path.length > 400);
});

test('an answer that expands entities without bound ends quickly as an invalid answer', () => {
  const lol = '<!DOCTYPE r [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">' +
    '<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">' +
    '<!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">' +
    '<!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;"><!ENTITY h "&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;">]>';
  env.answer('get_list_objects', {
    xml: `<?xml version="1.0"?>${lol}<get_list_objects_result><result ERRORCODE="0" TEXT="OK"/>` +
      '<licensekey><name>&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;</name></licensekey></get_list_objects_result>',
  });
  const start = process.hrtime.bigint();
  const r = kez.getLicenses({ container: { id: DONGLE } });
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  env.clearAnswers();
  assert.strictEqual(r.result.exitcode, -2);
  assert.ok(ms < 1000, `took ${ms} ms`);
});

test('200 asynchronous calls in flight each get their own answer once', async () => {
  const expected = {};
  for (const id of [DONGLE, SOFT]) expected[id] = names(kez.getLicenses({ container: { id } }));
  const calls = [];
  for (let i = 0; i < 200; i++) {
    const id = i % 3 === 2 ? 'not a guid' : (i % 3 === 0 ? DONGLE : SOFT);
    calls.push(new Promise((resolve) => {
      let count = 0;
      const fn = i % 2 ? kez.getLicenses : kez.getLicensesSync;
      const returned = fn((r) => {
        count++;
        setTimeout(() => resolve({ id, r, count, returned }), 20);
      }, { container: { id } });
    }));
  }
  for (const { id, r, count, returned } of await Promise.all(calls)) {
    assert.strictEqual(count, 1);
    assert.strictEqual(returned, undefined);
    if (id === 'not a guid') assert.deepStrictEqual(r, INVALID);
    else assert.deepStrictEqual(names(r), expected[id]);
  }
});

test('a call without arguments runs synchronously; an object first never calls back', async () => {
  assert.deepStrictEqual(kez.getLicensesSync(), INVALID);
  let called = false;
  const r = kez.getLicenses({ container: { id: DONGLE } }, () => { called = true; });
  assert.deepStrictEqual(r.result, OK);
  const { args } = await viaCallback(kez.getLicenses, { container: { id: DONGLE } });
  assert.strictEqual(args.length, 1);
  assert.deepStrictEqual(args[0].result, OK);
  assert.strictEqual(called, false);
});
