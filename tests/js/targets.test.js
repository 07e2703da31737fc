// The target and plug-in functions end to end against the stand-in: the command each sends,
// the result record alone, and the error results.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { setup, viaCallback, DECLARATION, INVALID, command, DEMO } = require('./helpers');

const env = setup();
const { documents, sent } = env;
const kez = env.load();

const { DONGLE } = DEMO;


// Each target function and the command it sends; the two load directions are crossed.
const targetCommands = [
  ['getTargetInfo', 'get_target_info'],
  ['getTargetLkDemand', 'get_target_lk_demand'],
  ['getLoadIntoTargetInfo', 'get_load_from_target_info'],
  ['getLoadFromTargetInfo', 'get_load_into_target_info'],
  ['closeTarget', 'close_target'],
  ['getAddColumns', 'get_add_columns'],
];
const computerCommands = [
  ['getAddInMenus', 'get_addin_menus'],
  ['getTargetOcxParam', 'get_target_ocx_param'],
  ['sendTargetOcxParam', 'send_target_ocx_param'],
  ['initializePlugins', 'initialize_plugins'],
];

test('the target functions send the target source element and keep only the result', () => {
  for (const [fn, name] of targetCommands) {
    const { result, docs } = sent(() => kez[`${fn}Sync`]({ container: { id: DONGLE.toLowerCase() } }));
    assert.deepStrictEqual(docs, [command(name, `<source GUID="${DONGLE}"/>`)], fn);
    // get_target_info and get_add_columns answer records too; none reaches the result.
    assert.strictEqual(result.result.exitcode, 0, fn);
    assert.deepStrictEqual(Object.keys(result), ['result'], fn);
    assert.strictEqual(kez[fn]({ container: { id: '{00000000-0000-0000-0000-00000000000A}' } }).result.exitcode, 10, fn);
  }
});

test('the plug-in functions send the computer key text and none of the entries', () => {
  const entry = { plugin: '{7C1D5E3A-2B4F-4A6C-9E8D-1F2A3B4C5D6E}', subplugin: 'sub', command: 'run' };
  for (const [fn, name] of computerCommands) {
    // A name alone is sent with port 0; domain and port as given.
    const bare = sent(() => kez[fn]({ computer: { name: 'localhost' }, entry }));
    assert.deepStrictEqual(bare.docs, [command(name, '<source NAME="localhost:0"/>')], fn);
    assert.deepStrictEqual(Object.keys(bare.result), ['result'], fn);
    assert.strictEqual(bare.result.result.exitcode, 0, fn);
    const full = sent(() => kez[`${fn}Sync`]({ computer: { name: 'localhost', domain: 'corp.example', port: 5000 } }));
    assert.deepStrictEqual(full.docs, [command(name, '<source NAME="localhost.corp.example:5000"/>')], fn);
  }
});

test('invalid targets and computers are answered without sending anything', () => {
  const badTargets = [undefined, {}, { container: {} }, { container: { id: DONGLE.slice(1, -1) } },
    { container: { id: '{00000000-0000-0000-0000-000000000000}' } }, { container: { id: 7 } }];
  const badComputers = [undefined, { computer: {} }, { computer: { name: 'pc01:x' } },
    { computer: { name: 'nowhere.invalid' } }, { computer: { name: 'a"b' } }];
  const cases = [
    ...targetCommands.flatMap(([fn]) => badTargets.map((p) => [fn, p])),
    ...computerCommands.flatMap(([fn]) => badComputers.map((p) => [fn, p])),
  ];
  for (const [fn, parameter] of cases) {
    const { result, docs } = sent(() => kez[fn](parameter));
    assert.deepStrictEqual(result, INVALID, `${fn} ${JSON.stringify(parameter)}`);
    assert.deepStrictEqual(docs, [], fn);
  }
});

test('failures of the exchange reach JavaScript as the result alone, also through the pool', async () => {
  env.answer('close_target', { status: 5 });
  const { args, returned } = await viaCallback(kez.closeTarget, { container: { id: DONGLE } });
  assert.strictEqual(returned, undefined);
  assert.deepStrictEqual(args, [{ result: { exitcode: -6005, errortext: 'The Kezron did not respond.' } }]);
  env.clearAnswers();
  env.answer('initialize_plugins', { xml: '<initialize_plugins_result><result ERRORCODE="7" TEXT="busy"/><menu/></initialize_plugins_result>' });
  const r = await viaCallback(kez.initializePlugins, { computer: { name: 'localhost' } });
  env.clearAnswers();
  assert.deepStrictEqual(r.args, [{ result: { exitcode: 7, errortext: 'busy' } }]);
});
