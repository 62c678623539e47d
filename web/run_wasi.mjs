// Runs a wasm32-wasi program under Node's WASI, with its arguments, and
// exits with its status. Each "--dir FOLDER" before the program lets it
// use that folder, under the same path; SOURCE_DATE_EPOCH, where set, is
// passed on.
import { WASI } from 'node:wasi';
import { readFile } from 'node:fs/promises';

const args = process.argv.slice(2);
const preopens = {};
while (args[0] === '--dir') {
  preopens[args[1]] = args[1];
  args.splice(0, 2);
}
const [program, ...rest] = args;
const env = {};
if (process.env.SOURCE_DATE_EPOCH) env.SOURCE_DATE_EPOCH = process.env.SOURCE_DATE_EPOCH;
const wasi = new WASI({ version: 'preview1', args: [program, ...rest], env, preopens, returnOnExit: true });
const module = await WebAssembly.compile(await readFile(program));
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
process.exitCode = wasi.start(instance);
