// Both notification loops beside other work, each in a child process with a time limit: the
// stops need no free pool thread at any pool size, and a stop wins over the start issued just
// before it.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFile } = require('child_process');
const fs = require('fs');
const path = require('path');
const { setup, root } = require('./helpers');

const env = setup();
const broadcasts = path.join(env.dir, 'broadcasts');
fs.mkdirSync(broadcasts);
const targetsFolder = path.join(env.registry, 'HKEY_CURRENT_USER', 'Software', 'Corvane', 'QRD', 'Vintrel', 'Targets');
fs.mkdirSync(targetsFolder, { recursive: true });

// Runs a script in a fresh process; answers its exit code and output, or null when it did not
// end by itself in time.
function runChild(script, extraEnv = {}, timeoutMs = 20000) {
  return new Promise((resolve) => {
    const child = execFile(process.execPath, ['-e', script], {
      env: { ...process.env, MOD_KEZ_ROOT: root, MOD_KEZ_DEVICE_BROADCASTS: broadcasts, ...extraEnv },
      timeout: timeoutMs, killSignal: 'SIGKILL',
    }, (error, stdout) => resolve(child.killed ? null : { code: error ? error.code : 0, stdout }));
  });
}

test('the stops run while the waits of both loops hold the pool; other pool work goes on', async () => {
  // Both loops wait; a file read and a call of the module are queued beside them; then both
  // loops are stopped with callbacks.
  const script = `
    const k = require(process.env.MOD_KEZ_ROOT);
    const fs = require('fs');
    const seen = [];
    k.startAttachedComputersNotifications(() => seen.push('change'));
    k.startUsbNotifications(() => seen.push('usb'));
    setTimeout(() => {
      fs.readFile(${JSON.stringify(path.join(root, 'package.json'))}, (error) => seen.push(error ? 'no read' : 'read'));
      k.getAttachedComputers((r) => seen.push(r.computers ? 'list' : 'no list'));
    }, 300);
    setTimeout(() => {
      seen.push('stopping');
      const returned = [
        k.stopUsbNotifications((...args) => seen.push('usb stopped ' + args.length)),
        k.stopAttachedComputersNotifications((...args) => seen.push('watcher stopped ' + args.length)),
      ];
      seen.push('returned ' + returned.filter((r) => r !== undefined).length);
    }, 700);
    process.on('exit', () => console.log(JSON.stringify(seen)));`;
  const sizes = ['1', '2', '4'];
  const runs = await Promise.all(sizes.map((size) => runChild(script, { UV_THREADPOOL_SIZE: size })));
  for (const [i, run] of runs.entries()) {
    const size = sizes[i];
    assert.ok(run, `pool size ${size}: the process ended by itself`);
    assert.strictEqual(run.code, 0, `pool size ${size}`);
    const seen = JSON.parse(run.stdout);
    const stopsAt = seen.indexOf('stopping');
    // The stops return at once and call back without an argument; nothing else is reported.
    assert.deepStrictEqual(seen.slice(stopsAt, stopsAt + 2), ['stopping', 'returned 0'], `pool size ${size}`);
    assert.deepStrictEqual([...seen].sort(),
      ['list', 'read', 'returned 0', 'stopping', 'usb stopped 0', 'watcher stopped 0'], `pool size ${size}`);
    // Two free pool threads beside the two waits: the other work did not wait for the stops.
    if (size === '4') assert.ok(seen.indexOf('read') < stopsAt && seen.indexOf('list') < stopsAt, seen.join());
  }
});

test('a stop issued at once after a start wins; a start after it hears the next change', async () => {
  // 300 unawaited start/stop pairs, then one start that must hear the next change alone; its
  // callback stops it, and then the process must end by itself.
  const cycles = (start, stop, change) => `
    const k = require(process.env.MOD_KEZ_ROOT);
    const fs = require('fs');
    let early = 0;
    for (let i = 0; i < 300; ++i) {
      k.${start}(() => ++early);
      k.${stop}();
    }
    const heard = [];
    k.${start}((...args) => {
      heard.push(args);
      k.${stop}(() => setTimeout(() => console.log(JSON.stringify({ early, heard })), 200));
    });
    setTimeout(() => ${change}, 600);`;
  const [watcher, usb] = await Promise.all([
    runChild(cycles('startAttachedComputersNotifications', 'stopAttachedComputersNotifications',
      `fs.mkdirSync(${JSON.stringify(targetsFolder)} + '/c' + process.pid)`)),
    runChild(cycles('startUsbNotifications', 'stopUsbNotifications',
      `fs.writeFileSync(${JSON.stringify(broadcasts)} + '/c' + process.pid, 'arrival E')`)),
  ]);
  assert.deepStrictEqual(watcher, { code: 0, stdout: `${JSON.stringify({ early: 0, heard: [[{}]] })}\n` });
  assert.deepStrictEqual(usb, {
    code: 0, stdout: `${JSON.stringify({ early: 0, heard: [[{ usdevice: { driveletter: 'E', arriving: true } }]] })}\n`,
  });
});
