// The module in worker_threads: require() in a Worker throws a clear Error, whether or not the
// main thread loaded the module first, and the process then ends normally.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFile } = require('child_process');
const { setup, root } = require('./helpers');

// The children inherit this file's registry root and stand-in controls.
setup();

const MESSAGE = 'Mod_Kez loads only in the main thread, not in a worker thread.';

// In a child process: optionally loads the module in the main thread, then requires it twice
// in a Worker; prints what the Worker saw and whether the main thread's module still works.
function runChild(order) {
  const script = `
    const { Worker } = require('worker_threads');
    const load = () => require(process.env.MOD_KEZ_ROOT);
    const works = (k) => k.getContainersSync({ computer: { name: 'localhost' } }).result.exitcode === 0;
    const report = { order: ${JSON.stringify(order)} };
    if (report.order === 'main first') report.mainBefore = works(load());
    const worker = new Worker(\`
      const { parentPort } = require('worker_threads');
      const seen = [];
      for (let i = 0; i < 2; i++) {
        try { require(process.env.MOD_KEZ_ROOT); seen.push('loaded'); }
        catch (e) { seen.push({ isError: e instanceof Error, message: e.message }); }
      }
      parentPort.postMessage(seen);\`, { eval: true });
    worker.on('message', (seen) => { report.worker = seen; });
    worker.on('exit', (code) => {
      report.workerExit = code;
      if (report.order !== 'worker only') report.mainAfter = works(load());
      console.log(JSON.stringify(report));
    });`;
  return new Promise((resolve) => {
    execFile(process.execPath, ['-e', script], { env: { ...process.env, MOD_KEZ_ROOT: root }, timeout: 30000 },
      (error, stdout, stderr) => resolve({
        status: error ? error.code : 0, signal: error ? error.signal : null, stdout, stderr,
      }));
  });
}

test('require() in a Worker throws that the module loads only in the main thread', async () => {
  const refused = { isError: true, message: MESSAGE };
  const cases = [
    ['worker only', {}],
    ['main first', { mainBefore: true, mainAfter: true }],
    // A refused Worker leaves the module to the main thread.
    ['worker first', { mainAfter: true }],
  ];
  for (const [order, main] of cases) {
    for (let run = 0; run < 3; run++) {
      const { status, signal, stdout, stderr } = await runChild(order);
      assert.strictEqual(signal, null, `${order}: ${stderr}`);
      assert.strictEqual(status, 0, `${order}: ${stderr}`);
      assert.deepStrictEqual(JSON.parse(stdout),
        { order, ...main, worker: [refused, refused], workerExit: 0 }, order);
    }
  }
});
