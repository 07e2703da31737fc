// The licence-key folder functions end to end against the stand-in: listing containers,
// creating, renaming and deleting folders, their command documents and error results.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { setup, viaCallback, DECLARATION, INVALID, command, DEMO } = require('./helpers');

const env = setup();
const { documents, sent } = env;
const kez = env.load();

const { DONGLE, FOLDER } = DEMO;
const RD_FOLDER = '{6B1F0C2E-5A3D-4E8B-9C71-2F4D8A6B3E04}';
const NIL = '{00000000-0000-0000-0000-000000000000}';
const PLUGIN = '<plugin GUID="{CE47C258-A2B3-4008-A7B7-15D6EE1DF515}"/>';
const LOCAL = { name: 'localhost' };

const containers = () => kez.getContainersSync({ computer: LOCAL }).containers;
const byPath = (path) => containers().find((c) => c.path === path);
function assertDone(r) {
  assert.strictEqual(r.result.exitcode, 0, JSON.stringify(r));
  assert.deepStrictEqual(Object.keys(r), ['result']);
}

test('getContainers lists the containers under their result names, newest record first', () => {
  const { result, docs } = sent(() => kez.getContainersSync({ computer: LOCAL }));
  assert.deepStrictEqual(docs, [command('get_target_lists', '<source NAME="localhost"/>')]);
  assert.deepStrictEqual(result.result, { exitcode: 0, errortext: 'OK' });
  assert.deepStrictEqual(result.containers.map((c) => c.id), [RD_FOLDER, FOLDER,
    '{6B1F0C2E-5A3D-4E8B-9C71-2F4D8A6B3E02}', DONGLE]);
  assert.deepStrictEqual(result.containers[0], {
    iconindex: 7, status: 0, type: 3, displayname: 'R&D', path: 'C:\\Licenses\\R&D',
    parentid: FOLDER, id: RD_FOLDER,
  });

  // Domain and port are not sent: the command names the computer alone.
  const other = sent(() => kez.getContainers({ computer: { name: 'localhost', domain: 'corp.example', port: 5000 } }));
  assert.deepStrictEqual(other.docs, docs);
});

test('getContainers keeps only the container fields and yields an empty list for no records', () => {
  env.answer('get_target_lists', {
    xml: '<get_target_lists_result><result ERRORCODE="0" TEXT="OK"/>' +
      `<container><guid VALUE="${DONGLE}"/><extra VALUE="x"/><type VALUE="1"/></container>` +
      '</get_target_lists_result>',
  });
  assert.deepStrictEqual(containers(), [{ type: 1, id: DONGLE }]);
  env.answer('get_target_lists', { xml: '<get_target_lists_result><result ERRORCODE="0" TEXT="OK"/></get_target_lists_result>' });
  assert.deepStrictEqual(kez.getContainers({ computer: LOCAL }), { containers: [], result: { exitcode: 0, errortext: 'OK' } });
  env.answer('get_target_lists', { status: 5 });
  assert.deepStrictEqual(kez.getContainers({ computer: LOCAL }),
    { result: { exitcode: -6005, errortext: 'The Kezron did not respond.' } });
  env.clearAnswers();
});

test('a folder is created, renamed and deleted; paths arrive with backslashes and escaped', async () => {
  // Forward slashes and a trailing separator; the parent id in lower case; properties in any order.
  const created = sent(() => kez.createContainerSync({ container: { path: 'C:/Licenses/New & "Next"/', parentid: FOLDER.toLowerCase() } }));
  assertDone(created.result);
  assert.deepStrictEqual(created.docs, [command('create_licensekey_folder',
    `${PLUGIN}<license_key_folder name="C:\\Licenses\\New &amp; &quot;Next&quot;" parent="${FOLDER}"/>`)]);
  const folder = byPath('C:\\Licenses\\New & "Next"');
  assert.ok(folder, JSON.stringify(containers()));
  assert.strictEqual(folder.parentid, FOLDER);
  assert.strictEqual(folder.type, 3);

  const renamed = sent(() => kez.renameContainer({
    container: { newpath: 'C:\\Licenses\\Renamed', oldpath: folder.path, id: folder.id },
  }));
  assertDone(renamed.result);
  assert.deepStrictEqual(renamed.docs, [command('rename_licensekey_folder',
    `${PLUGIN}<license_key_folder guid="${folder.id}" old_name="C:\\Licenses\\New &amp; &quot;Next&quot;" new_name="C:\\Licenses\\Renamed"/>`)]);
  assert.strictEqual(byPath('C:\\Licenses\\Renamed').id, folder.id);

  // Through the thread pool; the stand-in refuses a folder that is not empty.
  const { args } = await viaCallback(kez.deleteContainer, { container: { id: FOLDER, path: 'C:\\Licenses' } });
  assert.deepStrictEqual(args.length, 1);
  assert.strictEqual(args[0].result.exitcode, 14);

  const deleted = sent(() => kez.deleteContainer({ container: { path: 'C:\\Licenses\\Renamed\\', id: folder.id } }));
  assertDone(deleted.result);
  assert.deepStrictEqual(deleted.docs, [command('delete_licensekey_folder',
    `${PLUGIN}<license_key_folder name="C:\\Licenses\\Renamed" guid="${folder.id}"/>`)]);
  assert.strictEqual(byPath('C:\\Licenses\\Renamed'), undefined);
});

test('a share path keeps its root directory and is sent', () => {
  const unknown = '{00000000-0000-0000-0000-000000000001}';
  const { result, docs } = sent(() => kez.deleteContainer({ container: { id: unknown, path: '\\\\server\\share\\' } }));
  assert.deepStrictEqual(docs, [command('delete_licensekey_folder',
    `${PLUGIN}<license_key_folder name="\\\\server\\share" guid="${unknown}"/>`)]);
  assert.strictEqual(result.result.exitcode, 10); // no such container
});

test('invalid folder parameters are answered without sending anything', () => {
  const create = (container) => () => kez.createContainer({ container });
  const rename = (container) => () => kez.renameContainer({ container });
  const cases = [
    create({ path: 'C:\\Licenses\\X' }),
    create({ path: 'C:\\Licenses\\X', parentid: FOLDER.slice(1, -1) }),
    create({ path: 'C:\\Licenses\\X', parentid: NIL }),
    create({ path: 'C:\\Licenses\\X', parentid: 42 }),
    create({ path: 'Licenses\\X', parentid: FOLDER }), // relative
    create({ path: 'C:', parentid: FOLDER }), // a drive without root directory
    create({ path: 'C:\\', parentid: FOLDER }), // loses its backslash
    create({ parentid: FOLDER }),
    () => kez.deleteContainer({ container: { path: 'C:\\Licenses' } }),
    () => kez.deleteContainer({ container: { id: FOLDER, path: 'relative' } }),
    rename({ oldpath: 'C:\\A', newpath: 'C:\\B' }),
    rename({ id: FOLDER, oldpath: 'C:\\A', newpath: 'B' }),
    rename({ id: FOLDER, oldpath: 'A', newpath: 'C:\\B' }),
    () => kez.getContainers(),
    () => kez.getContainers({ computer: { name: 'pc01:x' } }),
    () => kez.getContainersSync({ computer: { name: 'nowhere.invalid' } }),
  ];
  for (const call of cases) {
    const { result, docs } = sent(call);
    assert.deepStrictEqual(result, INVALID, call.toString());
    assert.deepStrictEqual(docs, [], call.toString());
  }
});
