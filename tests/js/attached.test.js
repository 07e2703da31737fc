// The attached-computer store end to end: the registry layout it writes and reads, the
// entries it passes over, ids shared through the computer-id registry, and the local machine.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, spawnSync } = require('child_process');
const { setup, root, simFolder, viaCallback, utf16z, writeRegistryValue, command, INVALID } = require('./helpers');

const env = setup();
const kez = env.load();

const LOCAL_ID = '{00000000-0000-0000-0100-000000000000}';
const TARGETS = 'Software\\Corvane\\QRD\\Vintrel\\Targets';
const targetsFolder = path.join(env.registry, 'HKEY_CURRENT_USER', ...TARGETS.split('\\'));
const guid = (n) => `{${String(n).repeat(8).slice(0, 8)}-1111-4111-8111-${String(n).repeat(12).slice(0, 12)}}`;

const readSz = (id, name) => {
  const bytes = fs.readFileSync(path.join(targetsFolder, id, `${name}.sz`));
  return bytes;
};
const entries = () => (fs.existsSync(targetsFolder) ? fs.readdirSync(targetsFolder).sort() : null);
// What a folder holds beside the lock file that the list's changes take in Targets' parent.
const besideLock = (folder) => fs.readdirSync(folder).filter((f) => f !== '.~mkz.lock');
// Writes one stored entry as another program would: values given as [type, bytes].
function writeEntry(id, values) {
  fs.mkdirSync(path.join(targetsFolder, id), { recursive: true });
  for (const [name, [type, data]] of Object.entries(values))
    writeRegistryValue(env.registry, 'HKEY_CURRENT_USER', `${TARGETS}\\${id}`, name, type, data);
}
const localName = os.hostname().split('.')[0].slice(0, 15);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('without the Targets key: modify is refused, the list holds only the local machine', () => {
  assert.strictEqual(entries(), null);
  const computer = { id: guid(1), name: '127.0.0.20' };
  assert.deepStrictEqual(kez.modifyAttachedComputerSync({ computer }), INVALID);
  assert.strictEqual(entries(), null, 'the key is never created');
  const list = kez.getAttachedComputers().computers;
  assert.deepStrictEqual(list, kez.getLocalMachineInfo().computers);
  assert.ok(list.length <= 1);
});

test('the local machine: its name, display name, fixed id and the active port', () => {
  const [local] = kez.getLocalMachineInfo().computers;
  assert.ok(local, 'the local name resolves on this machine');
  assert.strictEqual(local.name, localName);
  assert.strictEqual(local.displayname, 'localhost');
  assert.strictEqual(local.id, LOCAL_ID);
  assert.strictEqual(local.port, 4410);
  const dword = Buffer.alloc(4);
  dword.writeUInt32LE(5001);
  writeRegistryValue(env.registry, 'HKEY_LOCAL_MACHINE', 'SOFTWARE\\Corvane\\QRD\\CommonData\\Network',
    'TCPPortActive', 'dword', dword);
  assert.strictEqual(kez.getLocalMachineInfoSync().computers[0].port, 5001);
});

test('modify stores the computer under its braced upper-case id with D and N', async () => {
  fs.mkdirSync(targetsFolder, { recursive: true });
  const id = '{a1b2c3d4-0000-4000-8000-00000000abcd}';
  const display = 'Lab & <"1">';
  const result = kez.modifyAttachedComputerSync({
    computer: { id, name: '127.0.0.2', displayname: display, port: 5000 },
  });
  const ID = id.toUpperCase();
  assert.deepStrictEqual(result, { computer: { port: 5000, name: '127.0.0.2', displayname: display, id: ID } });
  assert.deepStrictEqual(Object.keys(result.computer), ['port', 'name', 'displayname', 'id']);
  assert.deepStrictEqual(entries(), [ID]);
  assert.deepStrictEqual(readSz(ID, 'D'), utf16z(display));
  assert.deepStrictEqual(readSz(ID, 'N'), utf16z('127.0.0.2:5000'));

  // The same id again rewrites both values; the callback form answers the same record.
  const again = await viaCallback(kez.modifyAttachedComputerSync, {
    computer: { id, name: '127.0.0.2:6000', displayname: 'Lab 2' },
  });
  assert.strictEqual(again.returned, undefined);
  assert.deepStrictEqual(again.args, [{ computer: { port: 6000, name: '127.0.0.2', displayname: 'Lab 2', id: ID } }]);
  assert.deepStrictEqual(entries(), [ID]);
  assert.deepStrictEqual(readSz(ID, 'D'), utf16z('Lab 2'));
  assert.deepStrictEqual(readSz(ID, 'N'), utf16z('127.0.0.2:6000'));

  // Another id for an address met before: the entry and the answer keep the first id.
  const other = kez.modifyAttachedComputerSync({ computer: { id: guid(9), name: '127.0.0.2', displayname: 'Lab 3' } });
  assert.strictEqual(other.computer.id, ID);
  assert.deepStrictEqual(entries(), [ID]);
  assert.deepStrictEqual(readSz(ID, 'D'), utf16z('Lab 3'));

  // Listed before the local machine, with the default display name of host and port.
  const list = kez.getAttachedComputersSync().computers;
  assert.deepStrictEqual(list[0], { port: 4410, name: '127.0.0.2', displayname: 'Lab 3', id: ID });
  assert.strictEqual(list.at(-1).id, LOCAL_ID);
});

test('modify refuses what cannot be stored and writes nothing', () => {
  const before = entries();
  for (const computer of [
    { id: guid(2), name: 'averyveryverylong' }, // 16 characters: does not resolve
    { id: guid(2), name: '127.0.0.3:x' },
    { name: '127.0.0.3' }, // no id: an entry named by the nil id could never be listed
    { id: '{00000000-0000-0000-0000-000000000000}', name: '127.0.0.3' },
    { id: 'not-a-guid', name: '127.0.0.3' },
  ]) {
    assert.deepStrictEqual(kez.modifyAttachedComputerSync({ computer }), INVALID, JSON.stringify(computer));
  }
  assert.deepStrictEqual(kez.modifyAttachedComputerSync(), INVALID);
  assert.deepStrictEqual(entries(), before);
});

test('add answers the normalised computer and writes nothing', async () => {
  const before = entries();
  const r = kez.addAttachedComputerSync({ computer: { name: '127.0.0.4:5005', displayname: 'New' } });
  assert.deepStrictEqual(r, { computer: { persistent: true, port: 5005, displayname: 'New', name: '127.0.0.4' } });
  assert.deepStrictEqual(Object.keys(r.computer), ['persistent', 'port', 'displayname', 'name']);
  const cb = await viaCallback(kez.addAttachedComputer, { computer: { name: '127.0.0.4' } });
  assert.deepStrictEqual(cb.args, [{ computer: { persistent: true, port: 4410, displayname: '127.0.0.4:4410', name: '127.0.0.4' } }]);
  assert.deepStrictEqual(kez.addAttachedComputerSync({ computer: { name: 'abcdefghijklmnop' } }), INVALID);
  assert.deepStrictEqual(kez.addAttachedComputerSync({}), INVALID);
  assert.deepStrictEqual(entries(), before);
});

test('the list passes over entries it cannot read and reads the others', () => {
  const sz = (text) => ['sz', utf16z(text)];
  const ok = (n) => ({ N: sz(`127.0.1.${n}:4410`), D: sz(`entry ${n}`) });
  const rows = [
    // [subkey name, values, listed]
    [guid(3), ok(3), true],
    ['{33333333-1111-4111-8111-33333333333}', ok(4), false], // 37 characters
    ['{33333333-1111-4111-8111-3333333333333}', ok(5), false], // 39 characters
    [guid(4), ok(6), true], // after the long name: still listed
    ['{ZZZZZZZZ-1111-4111-8111-ZZZZZZZZZZZZ}', ok(7), false], // no GUID
    ['{00000000-0000-0000-0000-000000000000}', ok(8), false], // the nil id
    [guid(5), { N: sz(`127.0.1.9:${' '.repeat(337 - 14)}4410`), D: sz('long N') }, true], // 337 + NUL
    [guid(6), { N: sz(`127.0.1.10:${' '.repeat(338 - 15)}4410`), D: sz('too long N') }, false],
    [guid(7), { N: sz('127.0.1.11:4410'), D: ['sz', Buffer.alloc(0)] }, false], // D of 0 bytes
    [guid(8), { N: sz('127.0.1.12:4410'), D: sz('') }, true], // empty D with its NUL
    ['{A1111111-1111-4111-8111-111111111111}', { N: ['expand_sz', utf16z('127.0.1.13:4410')], D: sz('%X%') }, true],
    ['{A2222222-1111-4111-8111-111111111111}', { N: ['dword', Buffer.alloc(4)], D: sz('dword') }, false],
    ['{A3333333-1111-4111-8111-111111111111}', { N: ['sz', Buffer.from('127.0.1.14:4410', 'utf16le')], D: sz('no NUL') }, false],
    ['{A4444444-1111-4111-8111-111111111111}', { N: ['sz', Buffer.concat([utf16z('127.0.1.15'), Buffer.alloc(1)])], D: sz('odd') }, false],
    ['{A5555555-1111-4111-8111-111111111111}', { D: sz('no N') }, false],
    ['{A6666666-1111-4111-8111-111111111111}', { N: sz('bad*name:4410'), D: sz('unresolved') }, false],
  ];
  for (const [name, values] of rows) writeEntry(name, values);
  const list = kez.getAttachedComputersSync().computers;
  const listed = list.map((c) => c.id);
  for (const [name, , expected] of rows)
    assert.strictEqual(listed.includes(name.toUpperCase()), expected, name);
  // Reverse of the enumeration order (by name), the local machine last.
  const stored = list.slice(0, -1).map((c) => c.id);
  assert.deepStrictEqual(stored, [...stored].sort().reverse());
  assert.strictEqual(list.at(-1).id, LOCAL_ID);
  const byId = Object.fromEntries(list.map((c) => [c.id, c]));
  assert.deepStrictEqual(byId[guid(5)], { port: 4410, name: '127.0.1.9', displayname: 'long N', id: guid(5) });
  assert.strictEqual(byId[guid(8)].displayname, '127.0.1.12:4410');
  assert.strictEqual(byId['{A1111111-1111-4111-8111-111111111111}'].displayname, '%X%');
});

test('remove deletes one entry; without an id or with the nil id nothing happens', async () => {
  const id = guid(3);
  assert.ok(entries().includes(id));
  const before = entries().length;
  assert.strictEqual(kez.removeAttachedComputerSync({ computer: {} }), undefined);
  kez.removeAttachedComputer({ computer: { id: '{00000000-0000-0000-0000-000000000000}' } });
  kez.removeAttachedComputer();
  assert.strictEqual(entries().length, before);
  const cb = await viaCallback(kez.removeAttachedComputer, { computer: { id: id.toLowerCase() } });
  assert.deepStrictEqual(cb.args, []);
  assert.strictEqual(cb.returned, undefined);
  assert.ok(!entries().includes(id));
  assert.strictEqual(entries().length, before - 1);
  kez.removeAttachedComputer({ computer: { id } }); // gone already: silent
});

test('removeAll deletes the whole list; afterwards modify is refused', async () => {
  const cb = await viaCallback(kez.removeAllAttachedComputersSync);
  assert.deepStrictEqual(cb.args, []);
  assert.strictEqual(entries(), null);
  assert.ok(fs.existsSync(path.dirname(targetsFolder)), 'the parent key stays');
  assert.strictEqual(kez.removeAllAttachedComputers(), undefined); // nothing left: silent
  assert.deepStrictEqual(kez.modifyAttachedComputerSync({ computer: { id: guid(1), name: '127.0.0.5' } }), INVALID);
  assert.deepStrictEqual(kez.getAttachedComputersSync().computers.map((c) => c.id), [LOCAL_ID]);
});

test('modify refuses texts the listing cannot read back: 338 characters or more', () => {
  fs.mkdirSync(targetsFolder, { recursive: true });
  // "localhost", a domain of n - 15 characters and ":4410": a host text of n characters.
  const hostOf = (n) => ({ name: 'localhost', domain: `${'d'.repeat(n - 19)}.com`, displayname: `host ${n}` });
  const id = (n) => `{D000000${n}-1111-4111-8111-111111111111}`;
  const rows = [
    // [computer, stored and listed]
    [{ id: id(1), name: '127.0.3.1', displayname: 'x'.repeat(337) }, true],
    [{ id: id(2), name: '127.0.3.2', displayname: 'y'.repeat(338) }, false],
    [{ id: id(3), ...hostOf(337) }, true],
    [{ id: id(4), ...hostOf(338) }, false],
  ];
  for (const [computer, stored] of rows) {
    const before = entries();
    const result = kez.modifyAttachedComputerSync({ computer });
    if (stored) assert.ok(entries().includes(result.computer.id), computer.displayname);
    else assert.deepStrictEqual([result, entries()], [INVALID, before], computer.displayname);
  }
  const listed = kez.getAttachedComputersSync().computers;
  for (const [computer, stored] of rows)
    assert.strictEqual(listed.some((c) => c.displayname === computer.displayname), stored, computer.displayname);
  assert.strictEqual(listed.find((c) => c.displayname === 'host 337').domain.length, 337 - 15);
  kez.removeAllAttachedComputersSync();
});

test('after removeAll the list is gone, even while this and another process store entries', async () => {
  const vintrel = path.dirname(targetsFolder);
  // Stores entries under new addresses until the list is gone (or a few thousand at most).
  const writer = `
    const k = require(process.env.MOD_KEZ_ROOT);
    for (let i = 0; i < 5000; ++i) {
      const r = k.modifyAttachedComputerSync({ computer: { id: '{B0000000-1111-4111-8111-' + String(i).padStart(12, '0') + '}',
        name: '127.1.' + (i >> 8 & 255) + '.' + (i & 255) } });
      if (r.result) break;
      if (i === 20) console.log('writing');
    }`;
  for (let round = 0; round < 5; ++round) {
    fs.mkdirSync(targetsFolder, { recursive: true });
    const child = spawn(process.execPath, ['-e', writer],
      { env: { ...process.env, MOD_KEZ_ROOT: root }, timeout: 20000, killSignal: 'SIGKILL' });
    const childDone = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
    await new Promise((resolve) => child.stdout.once('data', resolve));
    // Pool threads store entries too, each opening Targets before the removal may come.
    const pending = [];
    for (let i = 0; i < 64; ++i) {
      pending.push(viaCallback(kez.modifyAttachedComputer, {
        computer: { id: `{C${String(round).padStart(7, '0')}-1111-4111-8111-${String(i).padStart(12, '0')}}`, name: `127.2.${round}.${i}` },
      }));
    }
    await sleep(round); // lands the removal at various points of the pool's work
    kez.removeAllAttachedComputersSync();
    assert.ok(!fs.existsSync(targetsFolder), `round ${round}: gone when removeAll returns`);
    await Promise.all(pending);
    assert.strictEqual(await childDone, 0, `round ${round}: the writer ended`);
    assert.ok(!fs.existsSync(targetsFolder), `round ${round}: no writer brought it back`);
    assert.deepStrictEqual(besideLock(vintrel), [], `round ${round}: nothing left beside it`);
    assert.deepStrictEqual(kez.getAttachedComputersSync().computers.map((c) => c.id), [LOCAL_ID]);
  }
});

// Writes `count` entries under `folder` quickly, each as the module stores it.
function writeEntries(folder, ids, host) {
  ids.forEach((id, i) => {
    fs.mkdirSync(path.join(folder, id), { recursive: true });
    fs.writeFileSync(path.join(folder, id, 'N.sz'), utf16z(`${host(i)}:4410`));
    fs.writeFileSync(path.join(folder, id, 'D.sz'), utf16z(`entry ${i}`));
  });
}

test('a removal cut short by a kill is finished by the next removal', async () => {
  const vintrel = path.dirname(targetsFolder);
  const hidden = () => besideLock(vintrel).filter((f) => f.startsWith('.'));
  const ids = Array.from({ length: 20000 }, (_, i) => `{E0000000-1111-4111-8111-${String(i).padStart(12, '0')}}`);
  let cut = false;
  for (let attempt = 0; attempt < 3 && !cut; ++attempt) {
    fs.rmSync(targetsFolder, { recursive: true, force: true });
    writeEntries(targetsFolder, ids, (i) => `127.3.${i >> 8 & 255}.${i & 255}`);
    const child = spawn(process.execPath, ['-e', 'require(process.env.MOD_KEZ_ROOT).removeAllAttachedComputersSync()'],
      { env: { ...process.env, MOD_KEZ_ROOT: root }, stdio: 'ignore' });
    const exited = new Promise((resolve) => child.on('exit', resolve));
    // Killed as soon as the list has been moved aside, while its deletion runs.
    const deadline = Date.now() + 20000;
    while (fs.existsSync(targetsFolder) && Date.now() < deadline);
    child.kill('SIGKILL');
    await exited;
    const [trash] = hidden();
    cut = trash !== undefined && fs.readdirSync(path.join(vintrel, trash)).length > 0;
  }
  assert.ok(cut, 'the removal was cut short in its middle');
  assert.strictEqual(fs.existsSync(targetsFolder), false);

  kez.removeAllAttachedComputersSync();
  assert.deepStrictEqual(besideLock(vintrel), [], 'nothing of the earlier removal is left');
  assert.deepStrictEqual(kez.getAttachedComputersSync().computers.map((c) => c.id), [LOCAL_ID]);
});

test('what a removal cannot delete stays listed, and the rest is deleted', () => {
  // An entry whose folder the remover may not write: its values cannot be unlinked. Root may
  // unlink anything, so as root the removal runs as "nobody", from a copy of the package that
  // this user can read.
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'modkez-undeletable-'));
  fs.chmodSync(scratch, 0o755);
  const pkg = path.join(scratch, 'pkg');
  fs.mkdirSync(path.join(pkg, 'build'), { recursive: true });
  fs.copyFileSync(path.join(root, 'index.js'), path.join(pkg, 'index.js'));
  fs.copyFileSync(path.join(root, 'build', 'Mod_Kez.node'), path.join(pkg, 'build', 'Mod_Kez.node'));
  const registry = path.join(scratch, 'registry');
  const targets = path.join(registry, 'HKEY_CURRENT_USER', ...TARGETS.split('\\'));
  const ids = [1, 2, 3].map((n) => `{F000000${n}-1111-4111-8111-111111111111}`);
  writeEntries(targets, ids, (i) => `127.0.4.${i + 1}`);
  const kept = ids[1];
  const asRoot = process.getuid() === 0;
  const nobody = 65534;
  if (asRoot) {
    const chownAll = (p) => {
      fs.chownSync(p, nobody, nobody);
      if (fs.statSync(p).isDirectory()) for (const f of fs.readdirSync(p)) chownAll(path.join(p, f));
    };
    chownAll(registry);
  }
  fs.chmodSync(path.join(targets, kept), 0o555);
  const script = `
    const k = require(${JSON.stringify(pkg)});
    k.removeAllAttachedComputersSync();
    process.stdout.write(JSON.stringify(k.getAttachedComputersSync().computers.map((c) => c.id)));`;
  const childEnv = { ...process.env, MOD_KEZ_REGISTRY: registry };
  delete childEnv.KEZRON_SIM_LOG;
  const child = spawnSync(process.execPath, ['-e', script], {
    env: childEnv, cwd: scratch, encoding: 'utf8', timeout: 20000, ...(asRoot ? { uid: nobody, gid: nobody } : {}),
  });
  try {
    assert.strictEqual(child.status, 0, `${child.signal} ${child.stderr}`);
    assert.deepStrictEqual(JSON.parse(child.stdout), [kept, LOCAL_ID]);
    assert.deepStrictEqual(besideLock(path.dirname(targets)), ['Targets'], 'no hidden folder is left');
    assert.deepStrictEqual(fs.readdirSync(targets), [kept]);
    assert.deepStrictEqual(fs.readdirSync(path.join(targets, kept)).sort(), ['D.sz', 'N.sz']);
  } finally {
    fs.chmodSync(path.join(targets, kept), 0o755);
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});

test('remove by a listed id removes every entry listed under it', async () => {
  // As other processes store them: two entries for one address (the port is no part of it),
  // one for the local machine's name, and one for another address.
  fs.mkdirSync(targetsFolder, { recursive: true });
  const [a, b, local, other] = [1, 2, 3, 4].map((n) => `{9000000${n}-1111-4111-8111-111111111111}`);
  const hosts = { [a]: '127.0.5.1:4410', [b]: '127.0.5.1:5000', [local]: `${localName}:4410`, [other]: '127.0.5.2:4410' };
  for (const [id, host] of Object.entries(hosts))
    writeEntry(id, { N: ['sz', utf16z(host)], D: ['sz', utf16z(`at ${host}`)] });
  const listed = () => kez.getAttachedComputersSync().computers.map((c) => [c.id, c.displayname]);
  const before = listed();
  // The two entries of one address share the id that address was given first.
  assert.deepStrictEqual(before.filter(([, d]) => d.startsWith('at 127.0.5.1')).map(([id]) => id), [a, a]);
  // The local machine's name is listed under its id.
  assert.deepStrictEqual(before.filter(([, d]) => d === `at ${hosts[local]}`).map(([id]) => id), [LOCAL_ID]);

  kez.removeAttachedComputerSync({ computer: { id: a } });
  assert.deepStrictEqual(entries(), [local, other].sort());
  await viaCallback(kez.removeAttachedComputer, { computer: { id: LOCAL_ID } });
  assert.deepStrictEqual(entries(), [other]);
  assert.deepStrictEqual(listed(), [[other, 'at 127.0.5.2:4410'], [LOCAL_ID, 'localhost']]);
  kez.removeAllAttachedComputersSync();
});

// Runs `script` in a fresh process (ids are per process) on this file's registry; its output
// is JSON.
function inFreshProcess(script) {
  const child = spawnSync(process.execPath, ['-e', `const k = require(process.env.MOD_KEZ_ROOT);\n${script}`],
    { env: { ...process.env, MOD_KEZ_ROOT: root }, encoding: 'utf8', timeout: 20000 });
  assert.strictEqual(child.status, 0, `${child.signal} ${child.stderr}`);
  return JSON.parse(child.stdout);
}
const LISTED = 'k.getAttachedComputersSync().computers.map((c) => [c.id, c.displayname])';

test('a removal registers ids as the list does, whatever ran before it', () => {
  fs.rmSync(targetsFolder, { recursive: true, force: true });
  const [a, b, local, other] = [1, 2, 3, 4].map((n) => `{9100000${n}-1111-4111-8111-111111111111}`);
  const hosts = { [a]: '127.0.6.1:4410', [b]: '127.0.6.1:5000', [local]: `${localName}:4410`, [other]: '127.0.6.2:4410' };
  const store = () => {
    fs.rmSync(targetsFolder, { recursive: true, force: true });
    for (const [id, host] of Object.entries(hosts))
      writeEntry(id, { N: ['sz', utf16z(host)], D: ['sz', utf16z(`at ${host}`)] });
  };
  const unrelated = '{91000009-1111-4111-8111-111111111111}';
  const rows = [
    // [removed id, entries left]
    [unrelated, [a, b, local, other]],
    [LOCAL_ID, [a, b, other]], // the entry for this machine's name is listed under its id
    [a, [local, other]], // both entries of one address are listed under the first one's id
  ];
  for (const [id, left] of rows) {
    const runs = ['', `${LISTED};`].map((before) => {
      store();
      const out = inFreshProcess(`${before}
        k.removeAttachedComputerSync({ computer: { id: '${id}' } });
        console.log(JSON.stringify({ local: k.getLocalMachineInfoSync().computers[0].id, listed: ${LISTED} }));`);
      return { ...out, entries: entries() };
    });
    assert.deepStrictEqual(runs[0].entries, [...left].sort(), id);
    assert.strictEqual(runs[0].local, LOCAL_ID, id);
    assert.strictEqual(runs[0].listed.at(-1)[0], LOCAL_ID, id);
    assert.deepStrictEqual(runs[0], runs[1], `${id}: the same after a listing`);
  }
  kez.removeAllAttachedComputersSync();
});

test('an edit by a listed id replaces every entry listed under it, then and later', () => {
  // An entry for localhost under a key of its own (listed under the local machine's id where
  // localhost is this machine's address), and two entries for one address under two keys.
  const [own, first, second] = [1, 2, 3].map((n) => `{9200000${n}-1111-4111-8111-111111111111}`);
  const rows = [
    // [stored entries as { key: host }, the edited entry's host]
    [{ [own]: 'localhost:4410' }, 'localhost'],
    [{ [first]: '127.0.7.1:4410', [second]: '127.0.7.1:5000' }, '127.0.7.1:5000'],
  ];
  for (const [stored, host] of rows) {
    fs.rmSync(targetsFolder, { recursive: true, force: true });
    for (const [key, text] of Object.entries(stored))
      writeEntry(key, { N: ['sz', utf16z(text)], D: ['sz', utf16z(`old ${key}`)] });
    const listedId = inFreshProcess(`console.log(JSON.stringify(${LISTED}))`)
      .find(([, d]) => d === `old ${Object.keys(stored).at(-1)}`)[0];
    const { edited, listed } = inFreshProcess(`
      const edited = k.modifyAttachedComputerSync({ computer: { id: '${listedId}', name: '${host}', displayname: 'edited' } });
      console.log(JSON.stringify({ edited: edited.computer, listed: ${LISTED} }));`);
    assert.strictEqual(edited.id, listedId, host);
    const later = inFreshProcess(`console.log(JSON.stringify(${LISTED}))`);
    for (const list of [listed, later]) {
      const stored = list.slice(0, -1);
      assert.deepStrictEqual(stored, [[listedId, 'edited']], host);
    }
    assert.deepStrictEqual(entries(), [listedId], host);
  }
  kez.removeAllAttachedComputersSync();
});

test('an edit that cannot store its entry deletes nothing and reports the failure', (t) => {
  // Two entries on one address; the first one's folder cannot be written: as root an
  // immutable folder, otherwise one without write permission.
  fs.rmSync(targetsFolder, { recursive: true, force: true });
  const [first, second] = [1, 2].map((n) => `{9300000${n}-1111-4111-8111-111111111111}`);
  for (const [key, host] of [[first, '127.0.9.1:4410'], [second, '127.0.9.1:5000']])
    writeEntry(key, { N: ['sz', utf16z(host)], D: ['sz', utf16z(`old ${key}`)] });
  const locked = path.join(targetsFolder, first);
  const asRoot = process.getuid() === 0;
  if (asRoot) {
    if (spawnSync('chattr', ['+i', locked]).status !== 0) return t.skip('chattr +i is not available here');
  } else {
    fs.chmodSync(locked, 0o555);
  }
  try {
    const out = inFreshProcess(`
      const before = ${LISTED};
      const edited = k.modifyAttachedComputerSync({ computer: { id: before[0][0], name: '127.0.9.1', displayname: 'edited' } });
      console.log(JSON.stringify({ before, edited, after: ${LISTED} }));`);
    assert.deepStrictEqual(out.before.slice(0, -1).map(([id]) => id), [first, first]);
    assert.deepStrictEqual(out.edited, { result: { exitcode: -4005, errortext: 'The attached computer could not be stored.' } });
    assert.deepStrictEqual(out.after, out.before);
    assert.deepStrictEqual(entries(), [first, second]);
    assert.deepStrictEqual(readSz(first, 'D'), utf16z(`old ${first}`));
  } finally {
    if (asRoot) spawnSync('chattr', ['-i', locked]);
    else fs.chmodSync(locked, 0o755);
    kez.removeAllAttachedComputersSync();
  }
});

test('after an edit a command by the edited id goes to the edited computer', () => {
  // The edited entry shares its address with a second one at another port; it stays on it or
  // moves to another address.
  const [first, second] = [1, 2].map((n) => `{9400000${n}-1111-4111-8111-111111111111}`);
  // The port test above made a folder SOFTWARE beside Software, and the module reads the
  // first of them in byte order: the client API's path goes there too.
  writeRegistryValue(env.registry, 'HKEY_LOCAL_MACHINE', 'SOFTWARE\\CORVANE\\PLOVA\\Global', 'SharedPath', 'sz',
    utf16z(simFolder));
  for (const host of ['127.0.10.1', '127.0.10.2:5005']) {
    fs.rmSync(targetsFolder, { recursive: true, force: true });
    for (const [key, text] of [[first, '127.0.10.1:4410'], [second, '127.0.10.1:5000']])
      writeEntry(key, { N: ['sz', utf16z(text)], D: ['sz', utf16z(`old ${key}`)] });
    env.clearLog();
    const out = inFreshProcess(`
      const id = ${LISTED}[0][0];
      const edited = k.modifyAttachedComputerSync({ computer: { id, name: '${host}', displayname: 'edited' } });
      k.getComputerRightsSync({ computer: { id } });
      console.log(JSON.stringify({ id, edited: edited.computer }));`);
    assert.deepStrictEqual([out.id, out.edited.id], [first, first], host);
    const sent = host.includes(':') ? host : `${host}:4410`;
    assert.deepStrictEqual(env.documents(), [command('get_server_fcrights', `<source NAME="${sent}"/>`)], host);
    assert.deepStrictEqual(entries(), [first], host);
  }
  kez.removeAllAttachedComputersSync();
});

test('names that differ only in case: nothing stays listed under a removed or edited id', () => {
  const upper = '{ABCDEF01-1111-4111-8111-111111111111}';
  const lower = upper.toLowerCase();
  const other = '{95000001-1111-4111-8111-111111111111}';
  const twin = '{95AB0002-1111-4111-8111-111111111111}';
  const rows = [
    // [stored entries as [key, host], the operation on the listed id `id`, the id, what is
    //  listed under it afterwards]
    [[[upper, '127.0.11.1:4410'], [lower, '127.0.11.2:4410']],
      `k.removeAttachedComputerSync({ computer: { id } })`, upper, []],
    // Twins that share the address of the removed entry.
    [[[other, '127.0.11.3:4410'], [twin, '127.0.11.3:5000'], [twin.toLowerCase(), '127.0.11.4:4410']],
      `k.removeAttachedComputerSync({ computer: { id } })`, other, []],
    [[[upper, '127.0.11.5:4410'], [lower, '127.0.11.6:4410']],
      `k.modifyAttachedComputerSync({ computer: { id, name: '127.0.11.5', displayname: 'edited' } })`, upper,
      [[upper, 'edited']]],
  ];
  for (const [stored, operation, id, left] of rows) {
    fs.rmSync(targetsFolder, { recursive: true, force: true });
    for (const [key, host] of stored) writeEntry(key, { N: ['sz', utf16z(host)], D: ['sz', utf16z(`old ${key}`)] });
    const under = (list) => list.filter(([listed]) => listed === id);
    const { before, after } = inFreshProcess(`
      const id = '${id}';
      const before = ${LISTED};
      ${operation};
      console.log(JSON.stringify({ before, after: ${LISTED} }));`);
    assert.strictEqual(under(before).length, stored.length, operation);
    const later = inFreshProcess(`console.log(JSON.stringify(${LISTED}))`);
    assert.deepStrictEqual([under(after), under(later)], [left, left], operation);
    assert.strictEqual(entries().length, left.length, operation);
  }
  kez.removeAllAttachedComputersSync();
});

test('a removal never follows a link: a linked key goes as the link alone', () => {
  // Outside the registry: a folder holding a file, a subfolder and an entry's values.
  const outside = fs.mkdtempSync(path.join(os.tmpdir(), 'modkez-linked-'));
  const entry = guid(7);
  fs.mkdirSync(path.join(outside, 'sub'));
  fs.writeFileSync(path.join(outside, 'file.txt'), 'not registry data');
  fs.mkdirSync(path.join(outside, entry));
  fs.writeFileSync(path.join(outside, entry, 'N.sz'), utf16z('127.0.8.1:4410'));
  fs.writeFileSync(path.join(outside, entry, 'D.sz'), utf16z('linked'));
  const everything = () => ['file.txt', 'sub', entry, `${entry}/N.sz`, `${entry}/D.sz`]
    .filter((f) => fs.existsSync(path.join(outside, f)));
  try {
    // One entry of Targets is a link to that entry's folder: a removal by its id unlinks it.
    fs.rmSync(targetsFolder, { recursive: true, force: true });
    fs.mkdirSync(targetsFolder, { recursive: true });
    fs.symlinkSync(path.join(outside, entry), path.join(targetsFolder, entry));
    assert.ok(kez.getAttachedComputersSync().computers.some((c) => c.displayname === 'linked'));
    kez.removeAttachedComputerSync({ computer: { id: entry } });
    assert.deepStrictEqual(entries(), []);
    assert.strictEqual(everything().length, 5);

    // Targets itself a link to the folder: removeAll removes the link alone.
    fs.rmdirSync(targetsFolder);
    fs.symlinkSync(outside, targetsFolder);
    assert.ok(kez.getAttachedComputersSync().computers.some((c) => c.displayname === 'linked'));
    kez.removeAllAttachedComputersSync();
    assert.strictEqual(fs.existsSync(targetsFolder), false);
    assert.deepStrictEqual(besideLock(path.dirname(targetsFolder)), [], 'no hidden folder or link is left');
    assert.deepStrictEqual(everything(), ['file.txt', 'sub', entry, `${entry}/N.sz`, `${entry}/D.sz`]);
  } finally {
    fs.rmSync(targetsFolder, { force: true, recursive: true });
    fs.rmSync(outside, { recursive: true, force: true });
  }
});

// Stored entries on addresses 127.5.x.y, as many as given: they make an edit's pass long enough
// for two edits to overlap.
const otherEntries = (prefix, count) =>
  writeEntries(targetsFolder, Array.from({ length: count }, (_, i) => `{${prefix}-1111-4111-8111-${String(i).padStart(12, '0')}}`),
    (i) => `127.5.${i >> 8 & 255}.${i & 255}`);
// The entries of Targets whose N holds `host`.
const storedOn = (host) => entries().filter((id) => {
  const n = path.join(targetsFolder, id, 'N.sz');
  return fs.existsSync(n) && fs.readFileSync(n).equals(utf16z(host));
});

test('two processes that store onto one new address at the same moment leave one entry there', async () => {
  // Each child loads the module, says so, and edits at the moment it is given.
  const editor = `
    const k = require(process.env.MOD_KEZ_ROOT);
    process.stdin.once('data', (data) => {
      const at = Number(String(data));
      while (Date.now() < at);
      const r = k.modifyAttachedComputerSync({ computer: { id: process.env.EDIT_ID, name: process.env.EDIT_HOST, displayname: 'new' } });
      process.stdout.write(JSON.stringify(r) + '\\n', () => process.exit(0));
    });
    process.stdout.write('ready\\n');`;
  for (let round = 0; round < 3; ++round) {
    fs.rmSync(targetsFolder, { recursive: true, force: true });
    otherEntries('A1000000', 1500);
    const host = `127.6.0.${round + 1}`;
    const ids = [1, 2].map((n) => `{A200000${n}-1111-4111-8111-00000000000${round}}`);
    const children = ids.map((id) => {
      const child = spawn(process.execPath, ['-e', editor], {
        env: { ...process.env, MOD_KEZ_ROOT: root, EDIT_ID: id, EDIT_HOST: host }, timeout: 60000, killSignal: 'SIGKILL',
      });
      let out = '';
      const lines = [];
      const ready = new Promise((resolve) => child.stdout.on('data', (chunk) => {
        out += chunk;
        while (out.includes('\n')) {
          lines.push(out.slice(0, out.indexOf('\n')));
          out = out.slice(out.indexOf('\n') + 1);
          if (lines.length === 1) resolve();
        }
      }));
      const done = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
      return { child, ready, done, lines };
    });
    await Promise.all(children.map((c) => c.ready));
    const at = Date.now() + 100;
    for (const { child } of children) child.stdin.end(`${at}\n`);
    for (const [i, c] of children.entries()) {
      assert.deepStrictEqual(await c.done, { code: 0, signal: null }, `round ${round}`);
      assert.deepStrictEqual(JSON.parse(c.lines[1]),
        { computer: { port: 4410, name: host, displayname: 'new', id: ids[i] } }, `round ${round}: the answer`);
    }
    assert.strictEqual(storedOn(`${host}:4410`).length, 1, `round ${round}: one entry stored on the address`);
    const listed = inFreshProcess(`console.log(JSON.stringify(k.getAttachedComputersSync().computers.map((c) => c.name)))`);
    assert.strictEqual(listed.filter((name) => name === host).length, 1, `round ${round}: listed once`);
  }
  kez.removeAllAttachedComputersSync();
});

test('two edits of one id at once: a command by the id goes to the host stored last', () => {
  fs.rmSync(targetsFolder, { recursive: true, force: true });
  otherEntries('A3000000', 1500);
  const id = '{A4000001-1111-4111-8111-111111111111}';
  writeEntry(id, { N: ['sz', utf16z('127.0.13.1:4410')], D: ['sz', utf16z('old')] });
  const rounds = inFreshProcess(`
    const fs = require('fs');
    const id = '${id}';
    const edit = (name) => new Promise((resolve) => k.modifyAttachedComputer(resolve, { computer: { id, name, displayname: name } }));
    (async () => {
      const rounds = [];
      for (let i = 0; i < 24; ++i) {
        const answers = await Promise.all([edit('127.0.13.1'), edit('127.0.13.2:5005')]);
        const stored = fs.readFileSync(${JSON.stringify(path.join(targetsFolder, id, 'N.sz'))}, 'utf16le').replace(/\\0$/, '');
        fs.rmSync(process.env.KEZRON_SIM_LOG, { force: true });
        k.getComputerRightsSync({ computer: { id } });
        const [sent] = fs.readFileSync(process.env.KEZRON_SIM_LOG, 'utf8').split('\\n').filter(Boolean)
          .map((line) => JSON.parse(line)).filter((c) => c.call === 'KezExec')
          .map((c) => c.document.match(/<source NAME="([^"]*)"\\/>/)[1]);
        rounds.push({ ids: answers.map((a) => a.computer.id), stored, sent });
      }
      console.log(JSON.stringify(rounds));
    })();`);
  assert.strictEqual(rounds.length, 24);
  for (const [i, { ids, stored, sent }] of rounds.entries()) {
    assert.deepStrictEqual(ids, [id, id], `round ${i}`);
    assert.strictEqual(sent, stored, `round ${i}: the command goes to the stored host`);
  }
  kez.removeAllAttachedComputersSync();
});

test('an edit through a name that links to another entry keeps what it wrote, listed once', () => {
  const twin = '{96ABCDEF-1111-4111-8111-111111111111}';
  const rows = [
    // [the real folder, the name that links to it and that the edit uses]
    ['{96000001-1111-4111-8111-111111111111}', '{96000002-1111-4111-8111-111111111111}'], // another entry
    [twin.toLowerCase(), twin], // its case twin
  ];
  for (const [real, link] of rows) {
    fs.rmSync(targetsFolder, { recursive: true, force: true });
    writeEntry(real, { N: ['sz', utf16z('127.0.14.1:4410')], D: ['sz', utf16z('old')] });
    fs.symlinkSync(real, path.join(targetsFolder, link));
    const { edited, listed } = inFreshProcess(`
      const edited = k.modifyAttachedComputerSync({ computer: { id: '${link}', name: '127.0.14.2', displayname: 'edited' } });
      console.log(JSON.stringify({ edited: edited.computer, listed: ${LISTED} }));`);
    assert.strictEqual(edited && edited.id, link, link);
    const later = inFreshProcess(`console.log(JSON.stringify(${LISTED}))`);
    assert.deepStrictEqual(listed.filter(([, d]) => d === 'edited'), [[link, 'edited']], `${link}: in the edit's process`);
    assert.strictEqual(later.filter(([, d]) => d === 'edited').length, 1, `${link}: in a later process`);
    assert.deepStrictEqual(readSz(real, 'D'), utf16z('edited'), link);
  }
  kez.removeAllAttachedComputersSync();
});

test('when the list\'s change lock cannot be taken, nothing is stored and nothing removed', () => {
  fs.rmSync(targetsFolder, { recursive: true, force: true });
  const stored = '{97000001-1111-4111-8111-111111111111}';
  writeEntry(stored, { N: ['sz', utf16z('127.0.15.1:4410')], D: ['sz', utf16z('kept')] });
  // A folder where the lock file belongs: it cannot be opened as the lock.
  const lockFile = path.join(path.dirname(targetsFolder), '.~mkz.lock');
  fs.rmSync(lockFile, { force: true });
  fs.mkdirSync(lockFile);
  try {
    const out = inFreshProcess(`
      const edited = k.modifyAttachedComputerSync({ computer: { id: '{97000002-1111-4111-8111-111111111111}', name: '127.0.15.2', displayname: 'new' } });
      const moved = k.modifyAttachedComputerSync({ computer: { id: '${stored}', name: '127.0.15.3', displayname: 'moved' } });
      k.removeAttachedComputerSync({ computer: { id: '${stored}' } });
      k.removeAllAttachedComputersSync();
      console.log(JSON.stringify({ edited, moved, listed: ${LISTED} }));`);
    const notStored = { result: { exitcode: -4005, errortext: 'The attached computer could not be stored.' } };
    assert.deepStrictEqual([out.edited, out.moved], [notStored, notStored]);
    assert.deepStrictEqual(out.listed, [[stored, 'kept'], [LOCAL_ID, 'localhost']]);
    assert.deepStrictEqual(entries(), [stored]);
    assert.deepStrictEqual(readSz(stored, 'D'), utf16z('kept'));
  } finally {
    fs.rmSync(lockFile, { recursive: true, force: true });
    kez.removeAllAttachedComputersSync();
  }
});
