// How the licence manager's answers become results: the exit code of the result element, and
// answers that declare entities.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('child_process');
const { setup, root } = require('./helpers');

const env = setup();
const kez = env.load();

const answerWith = (result) =>
  `<?xml version="1.0"?><get_statistic_data_result>${result}</get_statistic_data_result>`;
const statistic = (result) => {
  env.answer('get_statistic_data', { xml: answerWith(result) });
  try {
    return kez.getStatisticDataSync().result;
  } finally {
    env.clearAnswers();
  }
};

test('an ERRORCODE that is no signed 32-bit decimal number leaves the exit code as it was', () => {
  for (const code of ['abc', '', '2147483648', '-2147483649', '4294967295', '12x', '0x10']) {
    assert.deepStrictEqual(statistic(`<result ERRORCODE="${code}" TEXT="failed"/>`),
      { exitcode: -100, errortext: 'failed' }, code);
  }
  // An earlier result element keeps its code; TEXT still sets the text.
  assert.deepStrictEqual(statistic('<result ERRORCODE="-7"/><result ERRORCODE="4294967295" TEXT="later"/>'),
    { exitcode: -7, errortext: 'later' });
  for (const [code, exitcode] of [['2147483647', 2147483647], ['-2147483648', -2147483648], ['0', 0], ['+5', 5]]) {
    assert.deepStrictEqual(statistic(`<result ERRORCODE="${code}" TEXT="t"/>`), { exitcode, errortext: 't' }, code);
  }
});

test('an answer with an internal DTD subset is an invalid answer, also one large entity referenced 999 times', () => {
  assert.deepStrictEqual(statistic('<result ERRORCODE="0" TEXT="OK"/>'), { exitcode: 0, errortext: 'OK' });
  env.answer('get_statistic_data', {
    xml: '<?xml version="1.0"?><!DOCTYPE r [<!ENTITY ok "OK">]>' +
      '<get_statistic_data_result><result ERRORCODE="0" TEXT="&ok;"/></get_statistic_data_result>',
  });
  assert.deepStrictEqual(kez.getStatisticDataSync().result,
    { exitcode: -2, errortext: 'The XML coming in as result is invalid.' });
  // So is one whose DOCTYPE has an internal subset of any kind, an attribute default here.
  env.answer('get_statistic_data', {
    xml: '<?xml version="1.0"?><!DOCTYPE r [<!ATTLIST result TEXT CDATA "OK">]>' +
      '<get_statistic_data_result><result ERRORCODE="0"/></get_statistic_data_result>',
  });
  assert.deepStrictEqual(kez.getStatisticDataSync().result,
    { exitcode: -2, errortext: 'The XML coming in as result is invalid.' });

  // 256 KiB times 999 (a 267 KB answer), and a 262,144-character attribute default copied onto
  // 999 records: in a child process with a time limit, since without a bound each takes
  // seconds and gigabytes.
  const large = [
    `<?xml version="1.0"?><!DOCTYPE r [<!ENTITY big "${'x'.repeat(256 * 1024)}">]>` +
      `<get_statistic_data_result><result ERRORCODE="0" TEXT="${'&big;'.repeat(999)}"/></get_statistic_data_result>`,
    `<?xml version="1.0"?><!DOCTYPE r [<!ATTLIST name VALUE CDATA "${'x'.repeat(262144)}">]>` +
      '<get_statistic_data_result><result ERRORCODE="0" TEXT="OK"/>' +
      '<statistic><name/></statistic>'.repeat(999) + '</get_statistic_data_result>',
  ];
  for (const xml of large) {
    env.answer('get_statistic_data', { xml });
    const script = `
      const kez = require(${JSON.stringify(root)});
      const started = Date.now();
      const r = kez.getStatisticDataSync();
      process.stdout.write(JSON.stringify({ r, ms: Date.now() - started }));`;
    const child = spawnSync(process.execPath, ['-e', script], { timeout: 30000, encoding: 'utf8' });
    env.clearAnswers();
    assert.strictEqual(child.status, 0, `${child.signal} ${child.stderr}`);
    const { r, ms } = JSON.parse(child.stdout);
    assert.deepStrictEqual(r, { result: { exitcode: -2, errortext: 'The XML coming in as result is invalid.' } });
    assert.ok(ms < 2000, `took ${ms} ms`);
  }
});
