// The history, report and configuration functions end to end against the stand-in: the command
// documents, the private sessions, the results and the error results.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { setup, viaCallback, DECLARATION, INVALID, NO_RESPONSE, command } = require('./helpers');

const env = setup();
const { execs, documents, sent } = env;
const kez = env.load();


const history = () => kez.getHistory().pclist.map((r) => r.source);
function assertDone(r, keys = ['result']) {
  assert.strictEqual(r.result.exitcode, 0, JSON.stringify(r));
  assert.deepStrictEqual(Object.keys(r).sort(), [...keys].sort());
}

// The commands without request data, the command each sends and the keys of its result.
const blankCommands = [
  ['getHistory', 'get_history', ['pclist', 'result'], true],
  ['reportGetConfig', 'report_get_config', ['result', 'settings'], true],
  ['networkGetConfig', 'read_service_config', ['network', 'result'], true],
  ['reportGetEntries', 'report_get_entries', ['reports', 'result'], false],
  ['getStatisticData', 'get_statistic_data', ['result'], false],
  ['getUsedFiles', 'get_used_files', ['filelist', 'result'], false],
];

test('the commands without request data send one blank and run on their own or the shared session', () => {
  const shared = (() => {
    env.clearLog();
    kez.getStatisticData();
    return execs()[0].session;
  })();
  for (const [fn, name, keys, ownSession] of blankCommands) {
    env.clearLog();
    const r = kez[`${fn}Sync`]();
    assertDone(r, keys);
    const calls = env.calls();
    assert.deepStrictEqual(documents(), [command(name, ' ')], fn);
    const exec = execs()[0];
    if (ownSession) {
      // A session of its own, opened before and closed once after the command.
      assert.deepStrictEqual(calls.map((c) => c.call), ['KezSessionInit', 'KezExec', 'KezSessionCleanup'], fn);
      assert.notStrictEqual(exec.session, shared);
      assert.strictEqual(calls[0].session, exec.session);
      assert.strictEqual(calls[2].session, exec.session);
    } else {
      assert.deepStrictEqual(calls.map((c) => c.call), ['KezExec'], fn);
      assert.strictEqual(exec.session, shared);
    }
  }
});

test('the records of history, settings, network, reports and used files', () => {
  assert.deepStrictEqual(history(), ['192.168.10.20:4410', 'kzsrv01.corp.example:4410']);
  assert.deepStrictEqual(kez.reportGetConfig().settings, [{ report_time: '02:00', day_to_report: '1',
    days_to_report: '30', server: 'report.corp.example', version: '2' }]);
  assert.deepStrictEqual(kez.networkGetConfig().network, [{ tcp: '4410' }]);
  const reports = kez.reportGetEntries().reports;
  assert.deepStrictEqual(reports.map((r) => r.shortname), ['OFA', 'CAD']);
  assert.strictEqual(reports[0].validity, 0);
  assert.strictEqual(reports[0].ipv4, '10.0.7.3');
  assert.strictEqual(reports[0].fqdn, 'ws-fin-01.corp.example');
  assert.strictEqual(reports[0].info1, 'Finance & Controlling');
  assert.deepStrictEqual(kez.getUsedFiles().filelist, [
    { file: 'C:\\ProgramData\\Kezron\\Licenses\\store.kzl' },
    { file: 'C:\\ProgramData\\Kezron\\Logs\\kezron.log' },
    { file: 'C:\\ProgramData\\Kezron\\kezron.ini' },
  ]);
  // The statistic records of the answer are not read.
  assert.deepStrictEqual(kez.getStatisticData(), { result: { exitcode: 0, errortext: 'OK' } });
});

test('putHistory sends one escaped element per item: ";" separates, a non-blank tail is one more', () => {
  const cases = [
    ['A;B;', '<source NAME="A"/><source NAME="B"/>'],
    ['A;B', '<source NAME="A"/><source NAME="B"/>'],
    ['A', '<source NAME="A"/>'],
    ['pc01:4410', '<source NAME="pc01:4410"/>'],
    ['A; \t', '<source NAME="A"/>'],
    [':0', ''],
    [':0;', '<source NAME=":0"/>'],
    [';x;;', '<source NAME=""/><source NAME="x"/><source NAME=""/>'],
    // A caller's text cannot end the attribute or add elements.
    ['a"/><source NAME="b<&\n;', '<source NAME="a&quot;/&gt;&lt;source NAME=&quot;b&lt;&amp;&#xA;"/>'],
  ];
  for (const [list, elements] of cases) {
    const { result, docs } = sent(() => kez.putHistorySync({ entry: { targetComputerName: list } }));
    assertDone(result);
    assert.deepStrictEqual(docs, [command('put_history', ` ${elements}`)], list);
  }
  // The last list is stored as one computer, as it was given.
  assert.deepStrictEqual(history(), ['a"/><source NAME="b<&\n']);
  assertDone(kez.putHistory({ entry: { targetComputerName: 'pc01.corp.example:4410;pc02:5000;' } }));
  assert.deepStrictEqual(history(), ['pc02:5000', 'pc01.corp.example:4410']);

  for (const entry of [undefined, {}, { targetComputerName: '' }, { targetComputerName: 7 }]) {
    const { result, docs } = sent(() => kez.putHistory({ entry }));
    assert.deepStrictEqual(result, INVALID, JSON.stringify(entry));
    assert.deepStrictEqual(docs, []);
  }
  assert.deepStrictEqual(history(), ['pc02:5000', 'pc01.corp.example:4410']);
});

test('addToHistory and removeFromHistory name the computer by its host text', () => {
  const cases = [
    [{ name: 'localhost' }, 'localhost:4410'],
    [{ name: '127.0.0.1', port: 5000 }, '127.0.0.1:5000'],
    [{ name: 'localhost:6000', port: 5000 }, 'localhost:6000'],
  ];
  for (const [computer, host] of cases) {
    const added = sent(() => kez.addToHistorySync({ computer }));
    assertDone(added.result);
    assert.deepStrictEqual(added.docs, [command('addto_history', `<source NAME="${host}"/>`)]);
    assert.ok(history().includes(host), host);
    const removed = sent(() => kez.removeFromHistorySync({ computer }));
    assertDone(removed.result);
    assert.deepStrictEqual(removed.docs, [command('removefrom_history', `<source NAME="${host}"/>`)]);
    assert.ok(!history().includes(host), host);
  }
  // The licence manager's refusal comes back as it is.
  assert.strictEqual(kez.removeFromHistory({ computer: { name: 'localhost' } }).result.exitcode, 17);

  for (const computer of [undefined, { name: '' }, { name: 'nowhere.invalid' }, { name: 'a"b' }]) {
    for (const fn of [kez.addToHistory, kez.removeFromHistory]) {
      const { result, docs } = sent(() => fn({ computer }));
      assert.deepStrictEqual(result, INVALID, JSON.stringify(computer));
      assert.deepStrictEqual(docs, []);
    }
  }
});

test('reportSetConfig writes the given settings in their fixed order', () => {
  const cases = [
    [{ reporttime: '03:00', server: 'rep<1>&"' },
      ' <server>rep&lt;1&gt;&amp;&quot;</server> <report_time>03:00</report_time>'],
    [{ reporttime: '04:00', daytoreport: '2', daystoreport: '7', server: 's', versionforreport: '3' },
      ' <version>3</version> <server>s</server> <days_to_report>7</days_to_report>' +
      ' <day_to_report>2</day_to_report> <report_time>04:00</report_time>'],
    [{}, ''],
    [{ server: '', version: '9' }, ''],
  ];
  for (const [entry, settings] of cases) {
    const { result, docs } = sent(() => kez.reportSetConfigSync({ entry }));
    assertDone(result);
    assert.deepStrictEqual(docs, [command('report_set_config', `<reporting>${settings}</reporting>`)], JSON.stringify(entry));
  }
  assert.deepStrictEqual(kez.reportGetConfig().settings, [{ report_time: '04:00', day_to_report: '2',
    days_to_report: '7', server: 's', version: '3' }]);
  assertDone(kez.reportSetConfig({ entry: { server: 'rep<1>&"' } }));
  assert.strictEqual(kez.reportGetConfig().settings[0].server, 'rep<1>&"');
});

test('reportManual sends a declaration and the report element alone', () => {
  const { result, docs } = sent(() => kez.reportManualSync({ entry: { server: 'rep"1&<' } }));
  assertDone(result);
  assert.deepStrictEqual(docs, [
    '<?xml version="1.0" encoding="UTF-8" standalone="yes" ?><report_manual  server="rep&quot;1&amp;&lt;" />',
  ]);
  for (const entry of [undefined, { server: '' }, { server: 1 }]) {
    const none = sent(() => kez.reportManual({ entry }));
    assert.deepStrictEqual(none.result, INVALID);
    assert.deepStrictEqual(none.docs, []);
  }
});

test('getReportEntriesAsXML returns the answer text unparsed', () => {
  const { result, docs } = sent(() => kez.getReportEntriesAsXMLSync());
  assert.deepStrictEqual(docs, [command('report_get_entries', ' ')]);
  assert.strictEqual(typeof result, 'string');
  assert.ok(result.startsWith('<?xml'), result);
  assert.ok(result.includes('<report_get_entries_result><result ERRORCODE="0" TEXT="OK"/><report><client ipv4="10.0.4.21"'));
  // Text that the parser refuses still comes back as it is; a failed execution gives "".
  env.answer('report_get_entries', { xml: 'not <xml> & more' });
  assert.strictEqual(kez.getReportEntriesAsXML(), 'not <xml> & more');
  assert.strictEqual(kez.reportGetEntries().result.exitcode, -2);
  env.clearAnswers();
  env.answer('report_get_entries', { status: 4 });
  assert.strictEqual(kez.getReportEntriesAsXML(), '');
  env.clearAnswers();
});

test('a private session that cannot be opened, or a command that fails, gives an error result', () => {
  const privateCalls = [
    () => kez.getHistory(),
    () => kez.putHistory({ entry: { targetComputerName: 'A;' } }),
    () => kez.reportGetConfig(),
    () => kez.reportSetConfig({ entry: { server: 'x' } }),
    () => kez.networkGetConfig(),
  ];
  // -3000 minus the status (7, so that the code differs from the missing shared session's).
  env.answer('KezSessionInit', { status: 7 });
  for (const call of privateCalls) {
    env.clearLog();
    const r = call();
    assert.deepStrictEqual(r, { result: { exitcode: -3007, errortext: NO_RESPONSE } }, call.toString());
    // Nothing was sent, and there is no session to close.
    assert.deepStrictEqual(env.calls().map((c) => c.call), ['KezSessionInit'], call.toString());
  }
  env.clearAnswers();
  // The history was not touched.
  assert.ok(history().length > 0);

  for (const [name, call] of [['get_history', privateCalls[0]], ['report_set_config', privateCalls[3]]]) {
    env.answer(name, { status: 7 });
    env.clearLog();
    assert.deepStrictEqual(call(), { result: { exitcode: -6007, errortext: NO_RESPONSE } });
    const calls = env.calls();
    assert.deepStrictEqual(calls.map((c) => c.call), ['KezSessionInit', 'KezExec', 'KezSessionCleanup']);
    assert.strictEqual(calls[2].session, calls[0].session);
    env.clearAnswers();
    env.answer(name, { xml: `<${name}_result><result ERRORCODE="0"` });
    assert.deepStrictEqual(Object.keys(call()), ['result']);
    assert.strictEqual(call().result.exitcode, -2);
    env.clearAnswers();
  }
});

test('without a shared session nothing is sent and the report text is empty', () => {
  env.answer('KezSessionInit', { status: 3 });
  assert.strictEqual(kez.isAvailable(), true);
  const shared = [
    () => kez.reportGetEntries(),
    () => kez.getStatisticData(),
    () => kez.getUsedFiles(),
    () => kez.reportManual({ entry: { server: 's' } }),
    () => kez.addToHistory({ computer: { name: 'localhost' } }),
  ];
  for (const call of shared) {
    const { result, docs } = sent(call);
    assert.deepStrictEqual(result, { result: { exitcode: -3005, errortext: NO_RESPONSE } }, call.toString());
    assert.deepStrictEqual(docs, []);
  }
  const raw = sent(() => kez.getReportEntriesAsXML());
  assert.strictEqual(raw.result, '');
  assert.deepStrictEqual(raw.docs, []);
  env.clearAnswers();
  assert.strictEqual(kez.isAvailable(), true);
  assertDone(kez.getStatisticData());
});

test('each function gives the same result through its callback and its twin', async () => {
  const calls = [
    ...blankCommands.map(([fn]) => [fn]),
    ['getReportEntriesAsXML'],
    ['putHistory', { entry: { targetComputerName: '' } }],
    ['reportManual', {}],
    ['addToHistory', { computer: { name: 'nowhere.invalid' } }],
    ['removeFromHistory', { computer: { name: 'nowhere.invalid' } }],
    ['reportSetConfig', { entry: { reporttime: '05:00' } }],
  ];
  for (const [name, ...args] of calls) {
    const sync = kez[`${name}Sync`](...args);
    const { args: received, returned } = await viaCallback(kez[name], ...args);
    assert.strictEqual(returned, undefined);
    assert.deepStrictEqual(received, [sync], name);
    assert.deepStrictEqual(kez[name](...args), sync, name);
  }
});
