// The computer and rights functions end to end against the stand-in: the rights on a private
// session of their own, checking a computer, its installed software, the session language.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { setup, viaCallback, DECLARATION, INVALID, NO_RESPONSE, command } = require('./helpers');

const env = setup();
const { execs, documents, sent } = env;
const kez = env.load();

const LOCAL_ID = '{00000000-0000-0000-0100-000000000000}';
const LOCAL = { name: 'localhost' };

// The private sessions of the calls logged so far: each opened, used once and closed once.
function assertPrivateSessions(count) {
  const calls = env.calls();
  const opened = calls.filter((c) => c.call === 'KezSessionInit');
  assert.strictEqual(opened.length, count, JSON.stringify(calls));
  for (const { session, timeout } of opened) {
    assert.strictEqual(timeout, 0);
    assert.strictEqual(calls.filter((c) => c.call === 'KezExec' && c.session === session).length, 1);
    assert.strictEqual(calls.filter((c) => c.call === 'KezSessionCleanup' && c.session === session).length, 1);
  }
}
const rights = () => kez.getComputerRightsSync({ computer: { id: LOCAL_ID } }).rights;

test('the rights of a registered computer are read and set on private sessions', async () => {
  // The local machine's id is registered once its description is made.
  const local = kez.getLocalMachineInfoSync().computers[0];
  assert.strictEqual(local.id, LOCAL_ID);

  const read = sent(() => kez.getComputerRightsSync({ computer: { id: LOCAL_ID.toLowerCase() } }));
  assert.deepStrictEqual(read.docs, [command('get_server_fcrights', `<source NAME="${local.name}"/>`)]);
  assertPrivateSessions(1);
  assert.deepStrictEqual(read.result.rights, {
    upgrade_license: true, transfer_license_toclient: true, transfer_license_fromclient: true,
    read_logbook: true, display_license: true, delete_logbook: false, delete_license: true,
  });

  // Properties in either order; the to-client right is sent first.
  const set = sent(() => kez.setComputerRights({ entry: { transfer_lk_fromclient: 1, transfer_lk_toclient: 0 } }));
  assert.deepStrictEqual(set.result, { result: { exitcode: 0, errortext: 'The rights were set.' } });
  assert.deepStrictEqual(set.docs, [command('set_server_fcrights',
    ' <transfer_lk_toclient ALLOWED="0"/> <transfer_lk_fromclient ALLOWED="1"/>')]);
  assertPrivateSessions(1);
  assert.strictEqual(rights().transfer_license_toclient, false);

  const { args } = await viaCallback(kez.setComputerRights, { entry: { transfer_lk_toclient: 7, transfer_lk_fromclient: 0 } });
  assert.strictEqual(args[0].result.exitcode, 0);
  assert.deepStrictEqual([rights().transfer_license_toclient, rights().transfer_license_fromclient], [true, false]);
});

test('only the rights of the table are kept, read at the second level', () => {
  env.answer('get_server_fcrights', {
    xml: '<get_server_fcrights_result><result ERRORCODE="0" TEXT="OK"/><read_logblook ALLOWED="1"/>' +
      '<delete_logbook ALLOWED="0"/><transfer_lk_toclient ALLOWED="1"/><read_logbook ALLOWED="1"/>' +
      '<format_disk ALLOWED="1"/></get_server_fcrights_result>',
  });
  assert.deepStrictEqual(rights(), { transfer_license_toclient: true, delete_logbook: false, read_logbook: true });
  env.answer('get_server_fcrights', { xml: '<get_server_fcrights_result><result ERRORCODE="0" TEXT="OK"/></get_server_fcrights_result>' });
  assert.deepStrictEqual(rights(), {});
  env.clearAnswers();
});

test('private sessions that cannot be opened or whose command fails', () => {
  const get = () => kez.getComputerRights({ computer: { id: LOCAL_ID } });
  const set = () => kez.setComputerRights({ entry: { transfer_lk_toclient: 1, transfer_lk_fromclient: 1 } });
  // Every session opening fails while this answer file is there.
  env.answer('KezSessionInit', { status: 5 });
  for (const call of [get, set]) {
    const { result, docs } = sent(call);
    assert.deepStrictEqual(result, { result: { exitcode: -3005, errortext: NO_RESPONSE } });
    assert.deepStrictEqual(docs, []);
    assert.deepStrictEqual(env.calls().filter((c) => c.call === 'KezSessionCleanup'), []);
  }
  env.clearAnswers();

  env.answer('get_server_fcrights', { status: 5 });
  env.answer('set_server_fcrights', { status: 4294967295 });
  assert.deepStrictEqual(sent(get).result, { result: { exitcode: -6005, errortext: NO_RESPONSE } });
  assertPrivateSessions(1);
  assert.deepStrictEqual(sent(set).result, { result: { exitcode: -5999, errortext: NO_RESPONSE } });
  assertPrivateSessions(1);
  env.clearAnswers();
});

test('checkComputer names the computer by display name, getInstalledSoftware by key text', () => {
  const check = sent(() => kez.checkComputerSync({ computer: LOCAL }));
  assert.deepStrictEqual(check.docs, [command('check_pc', '<source NAME="localhost:4410"/>')]);
  assert.deepStrictEqual(Object.keys(check.result), ['result']);
  assert.strictEqual(check.result.result.exitcode, 0);
  const withPort = sent(() => kez.checkComputer({ computer: { name: 'localhost', port: 5000 } }));
  assert.deepStrictEqual(withPort.docs, [command('check_pc', '<source NAME="localhost:5000"/>')]);

  const software = sent(() => kez.getInstalledSoftware({ computer: LOCAL }));
  assert.deepStrictEqual(software.docs, [command('get_installed_sw', '<source NAME="localhost:0"/>')]);
  assert.deepStrictEqual(software.result.licenses.map((l) => l.name), ['Office Analytics', 'CAD Suite Professional']);
  const cad = software.result.licenses[1];
  assert.strictEqual(Object.keys(cad).length, 18);
  assert.deepStrictEqual([cad.productversion, cad.type, cad.user], [12, 2, 'anna']);

  env.answer('get_installed_sw', {
    xml: '<get_installed_sw_result><result ERRORCODE="0" TEXT="OK"/><software><name VALUE="X"/>' +
      '<path VALUE="C:\\x"/><pcname VALUE="PC"/></software></get_installed_sw_result>',
  });
  assert.deepStrictEqual(kez.getInstalledSoftware({ computer: LOCAL }).licenses, [{ name: 'X' }]);
  env.answer('get_installed_sw', { xml: '<get_installed_sw_result><result ERRORCODE="0" TEXT="OK"/></get_installed_sw_result>' });
  assert.deepStrictEqual(kez.getInstalledSoftware({ computer: LOCAL }), { licenses: [], result: { exitcode: 0, errortext: 'OK' } });
  env.clearAnswers();
});

test('openSession sends the language id, escaped', () => {
  const { result, docs } = sent(() => kez.openSessionSync({ entry: { languageid: '1033' } }));
  assert.deepStrictEqual(docs, [command('open_session', '<language ID="1033"/>')]);
  assert.deepStrictEqual(result, { result: { exitcode: 0, errortext: 'The session speaks language 1033.' } });
  const odd = sent(() => kez.openSession({ entry: { languageid: 'x"/><close_target/><a b="' } }));
  assert.deepStrictEqual(odd.docs, [command('open_session', '<language ID="x&quot;/&gt;&lt;close_target/&gt;&lt;a b=&quot;"/>')]);
});

test('invalid parameters are answered without opening a session or sending anything', () => {
  const cases = [
    () => kez.getComputerRights(),
    () => kez.getComputerRights({ computer: { id: LOCAL_ID.slice(1, -1) } }),
    () => kez.getComputerRights({ computer: { id: '{00000000-0000-0000-0000-000000000000}' } }),
    () => kez.getComputerRights({ computer: { id: '{12345678-9ABC-DEF0-1234-56789ABCDEF0}' } }), // never registered
    () => kez.setComputerRights({ entry: { transfer_lk_toclient: 1 } }),
    () => kez.setComputerRights({ entry: { transfer_lk_toclient: -1, transfer_lk_fromclient: 1 } }),
    () => kez.setComputerRights({ entry: { transfer_lk_toclient: 1, transfer_lk_fromclient: '1' } }),
    () => kez.setComputerRights({ entry: { transfer_lk_toclient: 1.5, transfer_lk_fromclient: 1 } }),
    () => kez.setComputerRights({ entry: { transfer_lk_toclient: 2 ** 31, transfer_lk_fromclient: 1 } }),
    () => kez.checkComputer({ computer: { name: 'pc01:x' } }),
    () => kez.checkComputer(),
    () => kez.getInstalledSoftware({ computer: { name: 'nowhere.invalid' } }),
    () => kez.openSession({ entry: { languageid: '' } }),
    () => kez.openSession({ entry: { languageid: 1033 } }),
    () => kez.openSession(),
  ];
  for (const call of cases) {
    env.clearLog();
    assert.deepStrictEqual(call(), INVALID, call.toString());
    assert.deepStrictEqual(env.calls(), [], call.toString());
  }
});
