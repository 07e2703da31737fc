// Reading the parameter object: a getter or Proxy trap that throws hands its exception to the
// caller, reading stops there, and nothing runs: no document is sent and no callback is called.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { setup, DEMO } = require('./helpers');

const env = setup();
const { sent } = env;
const kez = env.load();

const { DONGLE, SOFT, FOLDER, DONGLE_PLUGIN } = DEMO;

class ReadError extends Error {}
const thrower = () => {
  throw new ReadError('read');
};
const throwing = (object, name) => Object.defineProperty({ ...object }, name, { get: thrower, enumerable: true });
const trapping = () => new Proxy({}, { get: thrower });

const key = { name: 'R&D Tools', serialid: 'KZ-10001-0001', plugintype: DONGLE_PLUGIN };
const names = (id) => kez.getLicensesSync({ container: { id } }).licenses.map((l) => l.name);

// Functions with a parameter object that throws while one of its parts is read.
const cases = [
  ['transferLicense', { sourcecontainer: { id: DONGLE }, destinationcontainer: { id: SOFT }, license: throwing(key, 'serialid') }],
  ['getLicenses', { container: throwing({}, 'id') }],
  ['getLicenses', trapping()],
  ['createContainer', { container: throwing({ parentid: FOLDER }, 'path') }],
  ['putHistory', { entry: throwing({}, 'targetComputerName') }],
  ['deleteProtocolEntries', { computer: { name: 'localhost' }, entry: throwing({ begin: 1 }, 'end') }],
  ['search', { computer: trapping() }],
  ['addAttachedComputer', { computer: throwing({ name: 'localhost' }, 'port') }],
  ['getVersionInfo', { entry: trapping() }],
  ['knownComputers2Xml', { knownComputers: [{ name: 'a.b' }, throwing({}, 'displayname')] }],
  ['knownComputers2Xml', { knownComputers: Object.defineProperty([{ name: 'a.b' }], 1, { get: thrower }) }],
  ['xml2knownComputers', throwing({}, 'knownComputers')],
];

test('the synchronous twin throws the exception and sends nothing', () => {
  for (const [fn, parameter] of cases) {
    const { docs } = sent(() => assert.throws(() => kez[`${fn}Sync`](parameter), ReadError, fn));
    assert.deepStrictEqual(docs, [], fn);
  }
  // The key stays where it was.
  assert.ok(names(DONGLE).includes('R&D Tools'));
  assert.ok(!names(SOFT).includes('R&D Tools'));
});

test('the callback form throws and never calls back', async () => {
  let called = 0;
  env.clearLog();
  for (const [fn, parameter] of cases)
    assert.throws(() => kez[fn](() => ++called, parameter), ReadError, fn);
  // A call queued after them completes; none of theirs came first.
  await new Promise((resolve) => kez.getStatisticData(resolve));
  await new Promise((resolve) => setTimeout(resolve, 50));
  assert.strictEqual(called, 0);
  assert.deepStrictEqual(env.documents().filter((d) => !d.includes('get_statistic_data')), []);
});

test('reading stops at the first exception', () => {
  const reads = [];
  const watched = (name, value) => ({ get() { reads.push(name); return value; }, enumerable: true });
  const license = Object.defineProperties({}, {
    name: { get() { reads.push('name'); throw new ReadError('name'); } },
    serialid: watched('serialid', key.serialid),
    plugintype: watched('plugintype', key.plugintype),
  });
  const parameter = Object.defineProperties({}, {
    sourcecontainer: watched('sourcecontainer', { id: DONGLE }),
    destinationcontainer: watched('destinationcontainer', { id: SOFT }),
    license: watched('license', license),
  });
  assert.throws(() => kez.transferLicenseSync(parameter), ReadError);
  assert.deepStrictEqual(reads, ['sourcecontainer', 'destinationcontainer', 'license', 'name']);

  reads.length = 0;
  const elements = [
    Object.defineProperty({}, 'name', { get() { reads.push('first'); throw new ReadError('first'); } }),
    Object.defineProperty({}, 'name', watched('second', 'b.c')),
  ];
  assert.throws(() => kez.knownComputers2XmlSync({ knownComputers: elements }), ReadError);
  assert.deepStrictEqual(reads, ['first']);
});

test('parameters read without exception still run', () => {
  const getters = Object.defineProperty({}, 'container', { get: () => ({ id: DONGLE }) });
  assert.ok(names(DONGLE).length > 0);
  assert.deepStrictEqual(kez.getLicensesSync(getters).licenses.map((l) => l.name), names(DONGLE));
});
