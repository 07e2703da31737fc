// Computer arguments resolved through a hosts file of our own (libnss-wrapper in a child
// process): which computers resolve, and the key text that names them in a command.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { setup, root, DEMO } = require('./helpers');

const env = setup();
const wrapper = ['/usr/lib/x86_64-linux-gnu/libnss_wrapper.so', '/usr/lib/libnss_wrapper.so']
  .find((p) => fs.existsSync(p));
// The wrapper joins what is preloaded already (a sanitizer runtime, say) instead of replacing it.
const preload = (library) => [process.env.LD_PRELOAD, library].filter(Boolean).join(' ');
const hosts = path.join(root, 'tests', 'cpp', 'fixtures', 'hosts');
const { DONGLE } = DEMO;

test('command targets resolve through the resolver and are named by their key text', { skip: !wrapper }, () => {
  const computers = [
    { name: 'pc01' },
    { name: 'pc01', domain: 'corp.example', port: 5000 },
    { name: 'pc03:8080', port: 1000 },
    { name: 'pc-unknown' },
    { name: 'pc01', domain: 'bad_domain' },
    { name: 'averyveryverylongname' },
  ];
  const script = `
    const k = require(process.env.MOD_KEZ_ROOT);
    const out = JSON.parse(process.env.COMPUTERS).map((computer) => k.getUpgradeInfoSync({
      sourcecontainer: { id: '${DONGLE}' }, computer,
      license: { name: 'R&D Tools', serialid: 'KZ-10001-0001', plugintype: '{7C1D5E3A-2B4F-4A6C-9E8D-1F2A3B4C5D6E}' },
    }).result.exitcode);
    console.log(JSON.stringify(out));`;
  env.clearLog();
  const out = execFileSync(process.execPath, ['-e', script], {
    env: { ...process.env, MOD_KEZ_ROOT: root, COMPUTERS: JSON.stringify(computers),
      LD_PRELOAD: preload(wrapper), NSS_WRAPPER_HOSTS: hosts },
    encoding: 'utf8',
  });
  const codes = JSON.parse(out);
  // Resolved computers are sent (the stand-in answers them); the others are invalid parameters.
  assert.deepStrictEqual(codes.map((c) => c !== -1), [true, true, true, false, false, false]);
  const names = env.calls().filter((c) => c.call === 'KezExec')
    .map((c) => /<destination NAME="([^"]*)"\/>/.exec(c.document)[1]);
  // The key is built from what JavaScript gave: no port gives ":0" although 4410 is used.
  assert.deepStrictEqual(names, ['pc01:0', 'pc01.corp.example:5000', 'pc03:8080']);
});
