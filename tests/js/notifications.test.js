// Notifications of changes of the attached-computers list end to end: one empty object per
// change of the subkeys directly under Targets, a second start that never calls back, stop,
// a start after a stop, and a process that exits by itself once the watching ends.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFile } = require('child_process');
const fs = require('fs');
const path = require('path');
const { setup, root, viaCallback } = require('./helpers');

const env = setup();
const kez = env.load();

const TARGETS = ['Software', 'Corvane', 'QRD', 'Vintrel', 'Targets'];
const targetsFolder = path.join(env.registry, 'HKEY_CURRENT_USER', ...TARGETS);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Long enough for the watcher thread to see a change and the loop to call back.
const SETTLE = 300;

// A started loop and the arguments of each of its callbacks.
function startLoop() {
  const calls = [];
  const returned = kez.startAttachedComputersNotifications((...args) => calls.push(args));
  assert.strictEqual(returned, undefined);
  return calls;
}
// Makes a change and answers how many callbacks it brought.
async function callbacksOf(calls, change) {
  const before = calls.length;
  change();
  await sleep(SETTLE);
  return calls.length - before;
}
const stopped = () => viaCallback(kez.stopAttachedComputersNotifications);
// A failed test leaves no loop running: the next test starts idle and the file's process ends.
test.afterEach(() => stopped());

let n = 0;
const newId = () => `{${String(++n).padStart(8, '0')}-1111-4111-8111-111111111111}`;
const store = (id, name = `127.0.2.${n}`) => kez.modifyAttachedComputerSync({ computer: { id, name } });

test('one empty object per created or deleted subkey; values and deeper keys are not changes', async () => {
  fs.mkdirSync(targetsFolder, { recursive: true });
  const calls = startLoop();
  await sleep(SETTLE);
  const id = newId();
  assert.strictEqual(await callbacksOf(calls, () => store(id)), 1, 'a new entry');
  assert.deepStrictEqual(calls[0], [{}]);
  assert.strictEqual(await callbacksOf(calls, () => store(id)), 0, 'rewriting its values');
  assert.strictEqual(await callbacksOf(calls, () => fs.writeFileSync(path.join(targetsFolder, 'X.sz'), '')), 0,
    'a value of Targets itself');
  assert.strictEqual(await callbacksOf(calls, () => fs.mkdirSync(path.join(targetsFolder, id, 'Deeper'))), 0,
    'a key below an entry');
  assert.strictEqual(await callbacksOf(calls, () => fs.mkdirSync(path.join(targetsFolder, 'Other'))), 1,
    'a folder written by another program');
  // A burst within one turn of the JavaScript thread: the first change wakes the waiting call,
  // the others are reported together by the next one.
  const burst = await callbacksOf(calls, () => {
    for (const name of ['A', 'B', 'C']) fs.mkdirSync(path.join(targetsFolder, name));
    for (const name of ['A', 'B']) fs.rmdirSync(path.join(targetsFolder, name));
  });
  assert.ok(burst >= 1 && burst <= 2, `five changes, ${burst} callbacks`);
  fs.rmSync(path.join(targetsFolder, id, 'Deeper'), { recursive: true });
  assert.strictEqual(await callbacksOf(calls, () => kez.removeAttachedComputerSync({ computer: { id } })), 1,
    'a removed entry');
  assert.ok(calls.every((args) => args.length === 1 && Object.keys(args[0]).length === 0));

  // A second start while the first runs ends at once without a callback; the first goes on.
  const second = startLoop();
  assert.deepStrictEqual(kez.startAttachedComputersNotifications(), {}, 'a synchronous start returns at once');
  await sleep(SETTLE);
  assert.strictEqual(await callbacksOf(calls, () => store(newId())), 1);
  assert.deepStrictEqual(second, []);

  // Stop: its callback gets no argument; afterwards no change is reported.
  const stop = await stopped();
  assert.deepStrictEqual(stop.args, []);
  assert.strictEqual(stop.returned, undefined);
  assert.strictEqual(await callbacksOf(calls, () => store(newId())), 0);
  assert.strictEqual(await callbacksOf(second, () => store(newId())), 0);
  assert.strictEqual((await stopped()).args.length, 0, 'a stop when nothing runs');
});

test('a start after a stop watches again; a stop without callback ends it too', async () => {
  for (let round = 0; round < 3; ++round) {
    const calls = startLoop();
    await sleep(SETTLE);
    assert.strictEqual(await callbacksOf(calls, () => store(newId())), 1, `round ${round}`);
    if (round < 2) {
      await stopped();
    } else {
      assert.strictEqual(kez.stopAttachedComputersNotificationsSync(), undefined);
      await sleep(SETTLE);
    }
    assert.strictEqual(await callbacksOf(calls, () => store(newId())), 0, `after stop ${round}`);
  }
});

test('the deletion of Targets is reported once; nothing after it, even when Targets comes back', async () => {
  const calls = startLoop();
  await sleep(SETTLE);
  // The entries deleted with it may come as changes of their own.
  assert.ok(await callbacksOf(calls, () => kez.removeAllAttachedComputersSync()) >= 1);
  assert.strictEqual(await callbacksOf(calls, () => {
    fs.mkdirSync(targetsFolder);
    fs.mkdirSync(path.join(targetsFolder, newId()));
  }), 0);
  await stopped();
  // A new start opens the key that exists now.
  const again = startLoop();
  await sleep(SETTLE);
  assert.strictEqual(await callbacksOf(again, () => store(newId())), 1);
  await stopped();
});

test('without Targets: no change is reported and the waiting call ends at once', async () => {
  kez.removeAllAttachedComputersSync();
  assert.deepStrictEqual(kez.startAttachedComputersNotifications(), {});
  const calls = startLoop();
  await sleep(SETTLE);
  fs.mkdirSync(path.join(targetsFolder, newId()), { recursive: true });
  await sleep(SETTLE);
  assert.deepStrictEqual(calls, []);
  // The watcher ended on its own; a later start watches the key that exists now.
  const again = startLoop();
  await sleep(SETTLE);
  assert.strictEqual(await callbacksOf(again, () => store(newId())), 1);
  await stopped();
});

// Runs a script in a fresh process with this file's registry; answers its exit code and
// output, or null when it did not end by itself in time.
function runChild(script, extraEnv = {}, timeoutMs = 10000) {
  return new Promise((resolve) => {
    const child = execFile(process.execPath, ['-e', script], {
      env: { ...process.env, MOD_KEZ_ROOT: root, ...extraEnv }, timeout: timeoutMs, killSignal: 'SIGKILL',
    }, (error, stdout) => resolve(child.killed ? null : { code: error ? error.code : 0, stdout }));
  });
}

test('a process exits by itself once the loop is stopped, or the watcher ended; and while watching', async () => {
  fs.mkdirSync(targetsFolder, { recursive: true });
  const prelude = `
    const k = require(process.env.MOD_KEZ_ROOT);
    const fs = require('fs');
    let calls = 0;
    const change = (name) => fs.mkdirSync(${JSON.stringify(targetsFolder)} + '/' + name + process.pid);`;
  const stoppedChild = await runChild(`${prelude}
    k.startAttachedComputersNotifications(() => {
      ++calls;
      k.stopAttachedComputersNotifications();
      setTimeout(() => change('late'), 100);
    });
    setTimeout(() => change('first'), 300);
    process.on('exit', () => console.log(calls));`);
  assert.deepStrictEqual(stoppedChild, { code: 0, stdout: '1\n' });

  const noTargets = await runChild(`${prelude}
    k.removeAllAttachedComputers();
    k.startAttachedComputersNotifications(() => ++calls);
    process.on('exit', () => console.log(calls));`);
  assert.deepStrictEqual(noTargets, { code: 0, stdout: '0\n' });

  // Leaving with process.exit while a call waits: the teardown stops the watcher cleanly.
  fs.mkdirSync(targetsFolder, { recursive: true });
  const exiting = await runChild(`${prelude}
    k.startAttachedComputersNotifications(() => { ++calls; setTimeout(() => process.exit(3), 50); });
    setTimeout(() => change('exit'), 300);`);
  assert.deepStrictEqual(exiting, { code: 3, stdout: '' });
});

test('the pending wait of a stopped loop never takes the changes of the next one', async () => {
  fs.mkdirSync(targetsFolder, { recursive: true });
  // One pool thread runs the calls in the order they were queued: the stop, the new start, and
  // only after the new start's first change the wait that the stopped loop had queued.
  const out = await runChild(`
    const k = require(process.env.MOD_KEZ_ROOT);
    const fs = require('fs');
    let first = 0, second = 0, count = 0;
    k.startAttachedComputersNotifications(() => {
      if (++first > 1) return;
      k.stopAttachedComputersNotifications();
      k.startAttachedComputersNotifications(() => {
        if (++second === 2) { console.log(first, second); process.exit(0); }
      });
    });
    setInterval(() => fs.mkdirSync(${JSON.stringify(targetsFolder)} + '/r' + process.pid + '-' + ++count), 250);`,
  { UV_THREADPOOL_SIZE: '1' });
  assert.deepStrictEqual(out, { code: 0, stdout: '1 2\n' });
});
