// abortTask: synchronous and on the pool, the shape of its result, read-only results.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { setup, viaCallback } = require('./helpers');

const env = setup();
const kez = env.load();
const emptyResult = { result: { exitcode: '', errortext: '' } };

test('abortTask aborts the shared session and opens a new one', () => {
  const before = env.calls().filter((c) => c.call === 'KezSessionInit').pop().session;
  env.clearLog();
  assert.deepStrictEqual(kez.abortTask(), emptyResult);
  const calls = env.calls();
  assert.deepStrictEqual(calls.map((c) => c.call), ['KezAbortTask', 'KezSessionInit']);
  assert.strictEqual(calls[0].session, before);
  assert.strictEqual(calls[1].timeout, 300000);
});

test('with a callback the call returns undefined and the callback gets the one result', async () => {
  for (const fn of [kez.abortTask, kez.abortTaskSync]) {
    const { args, returned } = await viaCallback(fn, { ignored: true });
    assert.strictEqual(returned, undefined);
    assert.strictEqual(args.length, 1);
    assert.deepStrictEqual(args[0], emptyResult);
  }
});

test('a parameter object first and a callback second runs synchronously and never calls back', async () => {
  let called = false;
  const r = kez.abortTask({}, () => { called = true; });
  assert.deepStrictEqual(r, emptyResult);
  await new Promise((resolve) => setTimeout(resolve, 50));
  assert.strictEqual(called, false);
});

test('result properties are read-only in strict mode but can be deleted', () => {
  'use strict';
  const r = kez.abortTaskSync();
  assert.throws(() => { r.result = 1; }, TypeError);
  assert.throws(() => { r.result.exitcode = 1; }, TypeError);
  assert.ok(Object.getOwnPropertyDescriptor(r, 'result').enumerable);
  delete r.result;
  assert.strictEqual(r.result, undefined);
});
