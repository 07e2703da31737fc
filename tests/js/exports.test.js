// The exports object: every function under its name and its "Sync" twin, nothing else.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { setup } = require('./helpers');

const env = setup();
const kez = env.load();

const withTwin = [
  'abortTask', 'getLicenses', 'deleteOffline', 'getOfflineTransferableLks', 'deleteLicenseKey',
  'upgradeLicenseKey', 'downgradeLicenseKey', 'transferLicense', 'getUpgradeInfo', 'getVersionInfo',
  'getFileVersionInfoForPxt', 'getMatchingLicenseKey', 'getLicenseMetadata',
  'getContainers', 'createContainer', 'renameContainer', 'deleteContainer', 'getTargetInfo',
  'getTargetLkDemand', 'getLoadFromTargetInfo', 'getLoadIntoTargetInfo', 'closeTarget', 'getAddColumns',
  'getAddInMenus', 'getTargetOcxParam', 'sendTargetOcxParam', 'initializePlugins', 'getComputerRights',
  'setComputerRights', 'checkComputer', 'getInstalledSoftware', 'openSession',
  'getProtocolEntries', 'deleteProtocolEntries', 'search',
  'getHistory', 'putHistory', 'addToHistory', 'removeFromHistory', 'reportGetConfig',
  'reportSetConfig', 'reportGetEntries', 'getReportEntriesAsXML', 'reportManual',
  'networkGetConfig', 'getStatisticData', 'getUsedFiles',
  'xml2knownComputers', 'knownComputers2Xml', 'removeAllAttachedComputers', 'getAttachedComputers',
  'getLocalMachineInfo', 'addAttachedComputer', 'modifyAttachedComputer', 'removeAttachedComputer',
  'stopAttachedComputersNotifications',
];
const withoutTwin = ['isAvailable', 'startAttachedComputersNotifications'];

test('exports the functions built so far, each twin a distinct function', () => {
  const expected = [...withoutTwin, ...withTwin, ...withTwin.map((n) => `${n}Sync`)].sort();
  assert.deepStrictEqual(Object.keys(kez).sort(), expected);
  for (const name of Object.keys(kez)) assert.strictEqual(typeof kez[name], 'function', name);
  for (const name of withTwin) assert.notStrictEqual(kez[name], kez[`${name}Sync`]);
  for (const name of ['isAvailable', 'startAttachedComputersNotifications', 'startUsbNotifications'])
    assert.strictEqual(kez[`${name}Sync`], undefined);
});

test('require of the package returns the add-on itself', () => {
  assert.strictEqual(require('../..'), require('../../build/Mod_Kez.node'));
});
