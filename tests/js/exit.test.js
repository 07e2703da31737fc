// The end of the process while asynchronous commands are queued or running: the exit waits for
// them before the client API is cleaned up, and the process ends normally.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFile } = require('child_process');
const fs = require('fs');
const path = require('path');
const { setup, root } = require('./helpers');

const env = setup();

// Runs the script in a child process with its own log and answers folder; resolves with its
// exit status, signal and the entry-point calls it logged.
function runChild(script, { delay = 0, delayed = 'get_target_lists' } = {}) {
  const dir = fs.mkdtempSync(path.join(env.dir, 'child-'));
  const log = path.join(dir, 'sim.log');
  const answers = path.join(dir, 'answers');
  fs.mkdirSync(answers);
  if (delay) fs.writeFileSync(path.join(answers, `${delayed}.delay`), String(delay));
  return new Promise((resolve) => {
    execFile(process.execPath, ['-e', script], {
      env: { ...process.env, MOD_KEZ_ROOT: root, KEZRON_SIM_LOG: log, KEZRON_SIM_ANSWERS: answers,
        MOD_KEZ_DEVICE_BROADCASTS: dir },
      timeout: 30000,
    }, (error, stdout, stderr) => {
      const calls = fs.existsSync(log)
        ? fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l).call) : [];
      resolve({ status: error ? error.code : 0, signal: error ? error.signal : null, stdout, stderr, calls,
        endedAt: Date.now() });
    });
  });
}

// Runs the script `times` times, a few children at once, and resolves with every outcome.
async function runMany(times, script, options) {
  const outcomes = [];
  let next = 0;
  const lane = async () => {
    while (next < times) {
      const run = next++;
      outcomes[run] = await runChild(script, options);
    }
  };
  await Promise.all(Array.from({ length: 6 }, lane));
  return outcomes;
}

// Eight commands of three result kinds on a pool of four threads, so that some wait their turn.
const COMMANDS = `
  const k = require(process.env.MOD_KEZ_ROOT);
  const queue = () => {
    for (let i = 0; i < 6; i++) k.getContainers(() => {}, { computer: { name: 'localhost' } });
    k.getReportEntriesAsXML(() => {}, {});
    k.removeAttachedComputer(() => {}, { computer: { id: '{00000000-0000-0000-0000-000000000001}' } });
  };`;

function assertEndedAfterCommands({ status, signal, stderr, calls }, what) {
  assert.strictEqual(signal, null, `${what}: ${stderr}`);
  assert.strictEqual(status, 0, `${what}: ${stderr}`);
  // Every command was sent, and the global clean-up came after all of them.
  assert.strictEqual(calls.filter((c) => c === 'KezExec').length, 7, `${what}: ${calls}`);
  assert.strictEqual(calls[calls.length - 1], 'KezGlobalCleanup', `${what}: ${calls}`);
}

test('commands queued from an exit listener run to their end and the process ends normally', async () => {
  const script = `${COMMANDS} process.on('exit', queue);`;
  // The crash this guards against is a race: run it many times, with and without a slow answer.
  for (const delay of [0, 50]) {
    const outcomes = await runMany(25, script, { delay });
    outcomes.forEach((outcome, run) => assertEndedAfterCommands(outcome, `delay ${delay} run ${run}`));
  }
});

test('process.exit while commands run waits for them before the clean-up', async () => {
  const script = `${COMMANDS} queue(); setTimeout(() => process.exit(0), 20);`;
  const outcomes = await runMany(10, script, { delay: 200 });
  outcomes.forEach((outcome, run) => assertEndedAfterCommands(outcome, `run ${run}`));
});

test('running notification loops do not hold up the exit', async () => {
  // The watcher waits on the Targets key, so it must be there.
  fs.mkdirSync(path.join(env.registry, 'HKEY_CURRENT_USER', 'Software', 'Corvane', 'QRD', 'Vintrel', 'Targets'),
    { recursive: true });
  const script = `
    const k = require(process.env.MOD_KEZ_ROOT);
    k.startAttachedComputersNotifications(() => {});
    k.startUsbNotifications(() => {});
    process.on('exit', () => console.log(Date.now()));
    setTimeout(() => process.exit(0), 100);`;
  const { status, signal, stdout, stderr, endedAt } = await runChild(script);
  assert.strictEqual(signal, null, stderr);
  assert.strictEqual(status, 0, stderr);
  // From the exit listener to the end: well below the longest wait for commands in flight.
  const exitTook = endedAt - Number(stdout);
  assert.ok(exitTook < 1500, `the exit took ${exitTook} ms`);
});

test('a command still running after the wait is aborted, and the process ends normally', async () => {
  // The answer would take 8 s; the exit waits about 2 s, then asks the shared session's task to
  // end and waits for it, so nothing it uses is torn down under it.
  const script = `${COMMANDS} process.on('exit', () => { console.log(Date.now()); queue(); });`;
  const outcomes = await runMany(6, script, { delay: 8000 });
  outcomes.forEach((outcome, run) => {
    assertEndedAfterCommands(outcome, `run ${run}`);
    assert.ok(outcome.calls.includes('KezAbortTask'), `run ${run}: ${outcome.calls}`);
    const exitTook = outcome.endedAt - Number(outcome.stdout);
    assert.ok(exitTook > 1500 && exitTook < 6000, `run ${run}: the exit took ${exitTook} ms`);
  });
});

test('commands on private sessions still running after the wait are aborted too', async () => {
  // Six 20 s answers on a pool of four threads: four are running when the exit asks them to
  // end, two start afterwards and are asked at once. Each ran on a private session of its own.
  const script = `
    const k = require(process.env.MOD_KEZ_ROOT);
    process.on('exit', () => {
      console.log(Date.now());
      for (let i = 0; i < 6; i++) k.getHistory(() => {});
    });`;
  const outcomes = await runMany(4, script, { delay: 20000, delayed: 'get_history' });
  outcomes.forEach(({ status, signal, stderr, stdout, calls, endedAt }, run) => {
    assert.strictEqual(signal, null, `run ${run}: ${stderr}`);
    assert.strictEqual(status, 0, `run ${run}: ${stderr}`);
    assert.strictEqual(calls.filter((c) => c === 'KezExec').length, 6, `run ${run}: ${calls}`);
    assert.strictEqual(calls.filter((c) => c === 'KezSessionCleanup').length, 6, `run ${run}: ${calls}`);
    // The shared session's abort and one for each private session.
    assert.ok(calls.filter((c) => c === 'KezAbortTask').length >= 7, `run ${run}: ${calls}`);
    assert.strictEqual(calls[calls.length - 1], 'KezGlobalCleanup', `run ${run}: ${calls}`);
    const exitTook = endedAt - Number(stdout);
    assert.ok(exitTook > 1500 && exitTook < 6000, `run ${run}: the exit took ${exitTook} ms`);
  });
});
