// Runs a wasm32-wasi program under Node's WASI, with its arguments, and
// exits with its status.
import { WASI } from 'node:wasi';
import { readFile } from 'node:fs/promises';

const [program, ...args] = process.argv.slice(2);
const wasi = new WASI({ version: 'preview1', args: [program, ...args], env: {}, returnOnExit: true });
const module = await WebAssembly.compile(await readFile(program));
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
process.exitCode = wasi.start(instance);
