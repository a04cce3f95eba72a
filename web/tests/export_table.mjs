// Writes the playground's export of a configuration (export.js) as a tar
// file, from the configuration and the output zp5 wrote for it, so that a
// test can build the export against zp5's CMake package.
//
//   node export_table.mjs <zp5.ini> <output file> <OutFile= name> <out.tar>
import { readFileSync, writeFileSync } from "node:fs";
import { exportFiles, tar } from "../playground/src/export.js";

const [ini, out, outName, archive] = process.argv.slice(2);
if (!archive) {
  console.error("usage: node export_table.mjs <zp5.ini> <output file> <OutFile= name> <out.tar>");
  process.exit(2);
}
writeFileSync(archive, tar(exportFiles(new Uint8Array(readFileSync(ini)),
                                       new Uint8Array(readFileSync(out)), outName, "test")));
