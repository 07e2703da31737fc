// Finding the client API through the registry, sessions, and the clean-up at exit.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { setup, writeSharedPath, writeRegistryValue, utf16z, root, simFolder } = require('./helpers');

const env = setup({ sharedPath: false });
const kez = env.load();

test('isAvailable is false without SharedPath and true once it names the client API', () => {
  assert.strictEqual(kez.isAvailable(), false);
  // A failed load is tried again on the next call, from the registry read on.
  writeSharedPath(env.registry);
  env.clearLog();
  assert.strictEqual(kez.isAvailable(), true);
  const calls = env.calls().map((c) => c.call);
  assert.deepStrictEqual(calls, ['KezGlobalInit', 'KezSessionInit']);
});

test('isAvailable ignores a callback and opens a new shared session on every call', () => {
  env.clearLog();
  let called = false;
  assert.strictEqual(kez.isAvailable(() => { called = true; }), true);
  assert.strictEqual(kez.isAvailable(), true);
  const sessions = env.calls().filter((c) => c.call === 'KezSessionInit');
  assert.strictEqual(sessions.length, 2);
  for (const s of sessions) assert.strictEqual(s.timeout, 300000);
  assert.notStrictEqual(sessions[0].session, sessions[1].session);
  assert.ok(sessions.every((s) => s.session > 0));
  assert.strictEqual(called, false);
});

// Runs a short script in a child process with its own registry and log.
function runChild(script, registrySetup, cwd = undefined) {
  const dir = fs.mkdtempSync(path.join(env.dir, 'child-'));
  const registry = path.join(dir, 'registry');
  fs.mkdirSync(registry);
  registrySetup(registry);
  const log = path.join(dir, 'sim.log');
  const out = execFileSync(process.execPath, ['-e', script], {
    env: { ...process.env, MOD_KEZ_REGISTRY: registry, KEZRON_SIM_LOG: log, MOD_KEZ_ROOT: root },
    encoding: 'utf8',
    cwd,
  });
  const calls = fs.existsSync(log)
    ? fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : [];
  return { out: out.trim(), calls };
}

test('Node exit runs the global clean-up with 100, also after process.exit', () => {
  for (const ending of ['', 'process.exit(0);']) {
    const { out, calls } = runChild(
      `const k = require(process.env.MOD_KEZ_ROOT); console.log(k.isAvailable()); ${ending}`,
      (registry) => writeSharedPath(registry));
    assert.strictEqual(out, 'true');
    const cleanups = calls.filter((c) => c.call === 'KezGlobalCleanup');
    assert.ok(cleanups.length >= 1, JSON.stringify(calls));
    assert.strictEqual(cleanups[cleanups.length - 1].arg, 100);
  }
});

test('a SharedPath of the wrong type or a folder without the library leaves the module unavailable', () => {
  const cases = [
    (r) => writeRegistryValue(r, 'HKEY_LOCAL_MACHINE', 'Software\\CORVANE\\PLOVA\\Global', 'SharedPath',
      'expand_sz', utf16z(path.join(root, 'build', 'kezron-sim'))),
    (r) => writeRegistryValue(r, 'HKEY_LOCAL_MACHINE', 'Software\\CORVANE\\PLOVA\\Global', 'SharedPath',
      'dword', Buffer.from([1, 0, 0, 0])),
    (r) => writeSharedPath(r, path.join(root, 'build')),
  ];
  for (const registrySetup of cases) {
    const { out } = runChild(
      'const k = require(process.env.MOD_KEZ_ROOT); console.log(k.isAvailable(), ' +
      'JSON.stringify(k.abortTaskSync()));', registrySetup);
    assert.strictEqual(out,
      'false {"result":{"exitcode":-3005,"errortext":"The Kezron did not respond."}}');
  }
});

test('a SharedPath that is empty or relative names no client API, wherever the process runs', () => {
  const script = 'const k = require(process.env.MOD_KEZ_ROOT); console.log(k.isAvailable(), ' +
    "JSON.stringify(k.abortTaskSync()), JSON.stringify(k.getContainersSync({ computer: { name: 'localhost' } })));";
  const none = JSON.stringify({ result: { exitcode: -3005, errortext: 'The Kezron did not respond.' } });
  // Each folder would lead to the stand-in from the working folder beside it.
  const cases = [
    ['', simFolder],
    ['.', simFolder],
    ['./', simFolder],
    ['build/kezron-sim', root],
    ['kezron-sim/', path.join(root, 'build')],
    ['../kezron-sim', path.join(root, 'build', 'tests')],
  ];
  for (const [folder, cwd] of cases) {
    const { out, calls } = runChild(script, (registry) => writeSharedPath(registry, folder), cwd);
    assert.strictEqual(out, `false ${none} ${none}`, JSON.stringify(folder));
    assert.deepStrictEqual(calls, [], JSON.stringify(folder)); // nothing of the library ran
  }
  // The same working folder with the absolute folder finds it.
  const { out } = runChild('console.log(require(process.env.MOD_KEZ_ROOT).isAvailable())',
    (registry) => writeSharedPath(registry, simFolder), simFolder);
  assert.strictEqual(out, 'true');
});
