// USB volume notifications end to end, fed through the broadcast folder: one object per volume
// event, the same event twice reported once, a second start that never calls back, stop, a
// start after a stop, and a process that exits by itself once the listening ends.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFile } = require('child_process');
const fs = require('fs');
const path = require('path');
const { setup, root, viaCallback } = require('./helpers');

const env = setup();
const broadcasts = path.join(env.dir, 'broadcasts');
fs.mkdirSync(broadcasts);
process.env.MOD_KEZ_DEVICE_BROADCASTS = broadcasts;
const kez = env.load();

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Long enough for the listener to read a broadcast and the loop to call back.
const SETTLE = 250;
let files = 0;
const send = (...lines) => fs.writeFileSync(path.join(broadcasts, `b${++files}`), lines.join('\n'));

// A started loop and the arguments of each of its callbacks; onCall runs inside each callback.
function startLoop(onCall = () => {}) {
  const calls = [];
  assert.strictEqual(kez.startUsbNotifications((...args) => { calls.push(args); onCall(args); }), undefined);
  return calls;
}
// Blocks the JavaScript thread: inside a callback no call of the loop waits meanwhile.
const block = (ms) => Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
// Sends the lines and answers the callbacks they brought.
async function callbacksOf(calls, ...lines) {
  const before = calls.length;
  send(...lines);
  await sleep(SETTLE);
  return calls.slice(before);
}
const stopped = () => viaCallback(kez.stopUsbNotifications);
const usdevice = (driveletter, arriving) => [{ usdevice: { driveletter, arriving } }];
// A failed test leaves no listener running.
test.afterEach(() => stopped());

test('volume events are reported per drive letter; a repeat of the last one is not', async () => {
  // Inside the callback of S no call waits, so the lines sent there are all pending together.
  const calls = startLoop(([result]) => {
    if (result.usdevice.driveletter !== 'S') return;
    send('arrival E', 'arrival G', 'removal E');
    block(SETTLE);
  });
  await sleep(SETTLE);
  const cases = [
    ['arrival E', [usdevice('E', true)]],
    ['arrival E', []],
    ['arrival F', [usdevice('F', true)]],
    ['removal E', [usdevice('E', false)]],
    ['removal E', []],
    ['arrival mask=0x30', [usdevice('E', true)]], // several bits: the lowest letter
    ['arrival mask=0x4000000', [usdevice('[', true)]], // no bit among the first 26
    ['arrival D flags=1', []], // a media change
    ['arrival D flags=2', []], // a network volume
    ['arrival D devtype=5', []], // not a volume
    ['0x8001 D', []], // another event
    ['removal D', [usdevice('D', false)]],
  ];
  for (const [line, expected] of cases) assert.deepStrictEqual(await callbacksOf(calls, line), expected, line);
  assert.deepStrictEqual(Object.keys(calls[0][0].usdevice), ['driveletter', 'arriving']);

  // Of E only the newest stays pending, behind G.
  const before = calls.length;
  send('arrival S');
  await sleep(3 * SETTLE);
  assert.deepStrictEqual(calls.slice(before), [usdevice('S', true), usdevice('G', true), usdevice('E', false)]);

  // A second start while the listener runs never calls back; a synchronous one returns {}.
  const second = startLoop();
  assert.deepStrictEqual(kez.startUsbNotifications(), {});
  assert.deepStrictEqual(await callbacksOf(calls, 'arrival H'), [usdevice('H', true)]);
  assert.deepStrictEqual(second, []);

  const stop = await stopped();
  assert.deepStrictEqual(stop, { args: [], returned: undefined });
  assert.deepStrictEqual(await callbacksOf(calls, 'arrival J'), []);
  assert.deepStrictEqual(second, []);
  assert.deepStrictEqual((await stopped()).args, [], 'a stop when nothing runs');
});

test('a start after a stop listens again; the twin stops without a callback', async () => {
  for (let round = 0; round < 3; ++round) {
    const calls = startLoop();
    await sleep(SETTLE);
    const letter = 'KLM'[round];
    assert.deepStrictEqual(await callbacksOf(calls, `arrival ${letter}`), [usdevice(letter, true)], `round ${round}`);
    if (round === 2) {
      assert.strictEqual(kez.stopUsbNotificationsSync(), undefined);
      await sleep(SETTLE);
    } else {
      await stopped();
    }
    assert.deepStrictEqual(await callbacksOf(calls, `removal ${letter}`), [], `after stop ${round}`);
  }
});

test('a broadcast file is read to its end, however long', async () => {
  const calls = startLoop();
  await sleep(SETTLE);
  // Lines that are no broadcasts fill the file; the line of E begins 16 bytes before 64 KiB,
  // where a cut would leave "arrival mask=0x3" (drive A). G ends half a megabyte later.
  const head = 'arrival F\n';
  const fill = 'no broadcast\n'.repeat(6000).slice(0, 64 * 1024 - 16 - head.length - 1);
  const text = `${head}${fill}\narrival mask=0x30\n${'no broadcast\n'.repeat(40000)}removal G`;
  assert.strictEqual(text.indexOf('arrival mask=0x30'), 64 * 1024 - 16);
  fs.writeFileSync(path.join(broadcasts, 'long'), text);
  await sleep(2 * SETTLE);
  assert.deepStrictEqual(calls, [usdevice('F', true), usdevice('E', true), usdevice('G', false)]);
});

// Runs a script in a fresh process; answers its exit code and output, or null when it did not
// end by itself in time.
function runChild(script, timeoutMs = 10000) {
  return new Promise((resolve) => {
    const child = execFile(process.execPath, ['-e', script], {
      env: { ...process.env, MOD_KEZ_ROOT: root }, timeout: timeoutMs, killSignal: 'SIGKILL',
    }, (error, stdout) => resolve(child.killed ? null : { code: error ? error.code : 0, stdout }));
  });
}

test('a process exits by itself after the stop, and with process.exit while listening', async () => {
  const prelude = `
    const k = require(process.env.MOD_KEZ_ROOT);
    const fs = require('fs');
    let calls = 0;
    const send = (line) => fs.writeFileSync(${JSON.stringify(broadcasts)} + '/c' + process.pid + calls, line);`;
  const afterStop = await runChild(`${prelude}
    k.startUsbNotifications(() => {
      ++calls;
      k.stopUsbNotifications();
      setTimeout(() => send('arrival Q'), 100);
    });
    setTimeout(() => send('arrival P'), 300);
    process.on('exit', () => console.log(calls));`);
  assert.deepStrictEqual(afterStop, { code: 0, stdout: '1\n' });

  const exiting = await runChild(`${prelude}
    k.startUsbNotifications(() => { ++calls; setTimeout(() => process.exit(3), 50); });
    setTimeout(() => send('arrival R'), 300);`);
  assert.deepStrictEqual(exiting, { code: 3, stdout: '' });
});

test('an overlong line is passed over unheld, and a stop does not wait for a large file', async () => {
  // In a child with a time limit: holding the line, or reading the file to its end first, takes
  // seconds and (for the line) its whole size in memory.
  const result = await runChild(`
    const k = require(process.env.MOD_KEZ_ROOT);
    const fs = require('fs');
    const dir = ${JSON.stringify(broadcasts)};
    const events = [];
    let heard = null;
    k.startUsbNotifications((r) => { events.push(r.usdevice.driveletter); if (heard) heard(); });
    // Written a megabyte at a time under a hidden name, then moved in.
    const put = (name, megabytes, piece, tail) => {
      const fd = fs.openSync(dir + '/.' + name, 'w');
      const block = Buffer.from(piece.repeat(Math.ceil(1048576 / piece.length)).slice(0, 1048576));
      for (let i = 0; i < megabytes; i++) fs.writeSync(fd, block);
      fs.writeSync(fd, tail);
      fs.closeSync(fd);
      fs.renameSync(dir + '/.' + name, dir + '/' + name);
    };
    setTimeout(async () => {
      const rssBefore = process.resourceUsage().maxRSS;
      const started = Date.now();
      await new Promise((resolve) => { heard = resolve; put('line', 64, 'x', '\\narrival E\\n'); });
      const line = { events: [...events], ms: Date.now() - started, rise: (process.resourceUsage().maxRSS - rssBefore) / 1024 };

      put('large', 200, 'no broadcast\\n', 'arrival F\\n');
      setTimeout(() => {
        const stopStarted = Date.now();
        k.stopUsbNotificationsSync();
        const stopMs = Date.now() - stopStarted;
        process.stdout.write(JSON.stringify({ line, stopMs, left: fs.readdirSync(dir).filter((f) => f === 'large') }));
      }, 50);
    }, 200);`, 30000);
  assert.ok(result, 'the child ended in time');
  const { line, stopMs, left } = JSON.parse(result.stdout);
  assert.deepStrictEqual(line.events, ['E']);
  assert.ok(line.rise < 40, `peak RSS rose by ${line.rise} MB reading a 64 MB line`);
  assert.ok(line.ms < 5000, `the line took ${line.ms} ms`);
  // Reading the whole file takes some hundred milliseconds more.
  assert.ok(stopMs < 150, `the stop took ${stopMs} ms`);
  assert.deepStrictEqual(left, [], 'the large file was being read when the stop came');
});
