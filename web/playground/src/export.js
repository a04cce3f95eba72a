// A configuration exported as a test for a project that uses zp5's CMake
// package: one archive (tar) holding a folder with the zp5.ini as its bytes
// stand, the output file zp5 writes for it, as expected, and a CMakeLists.txt
// whose zp5_add_table(… CHECK_AGAINST …) test fails once zp5 writes other
// bytes. The folder builds on its own, or goes into a project with
// add_subdirectory.
import { utf8 } from "./bytes.js";
import { downloadName } from "./files.js";

export const FOLDER = "zp5-table";

/** The name of the expected copy of an output named `outName`:
 * pwm_duty.c gives pwm_duty.expected.c, as the examples name theirs. */
export function expectedName(outName) {
  const base = downloadName(outName);
  const dot = base.lastIndexOf(".");
  return dot > 0 ? base.slice(0, dot) + ".expected" + base.slice(dot) : base + ".expected";
}

function cmakeLists(expected, version) {
  return `# Made by the zp5 playground (zp5 ${version}): the table of zp5.ini as a test.
# Build this folder on its own (cmake -S . -B build && cmake --build build &&
# ctest --test-dir build), or add_subdirectory() it after find_package(zp5).
cmake_minimum_required(VERSION 3.19)
project(zp5_table LANGUAGES NONE)
enable_testing()
if(NOT COMMAND zp5_add_table)
  find_package(zp5 1.0 CONFIG REQUIRED)
endif()

# The table is made when the target builds (nothing is compiled: the project
# enables no language); the test zp5-table-current fails, with a diff, when
# zp5 writes other bytes than ${expected}.
add_library(zp5_table OBJECT)
zp5_add_table(zp5_table zp5.ini CHECK_AGAINST ${expected})
`;
}

/** The files of the export: [{name, bytes}], under FOLDER. */
export function exportFiles(iniBytes, outBytes, outName, version) {
  const expected = expectedName(outName);
  return [
    { name: FOLDER + "/zp5.ini", bytes: iniBytes },
    { name: FOLDER + "/" + expected, bytes: outBytes },
    { name: FOLDER + "/CMakeLists.txt", bytes: utf8.encode(cmakeLists(expected, version)) },
  ];
}

function octal(value, width) {
  return value.toString(8).padStart(width - 1, "0") + "\0";
}

/** `files` as a tar archive (POSIX ustar), every member a plain file. */
export function tar(files, mtime = 0) {
  const blocks = [];
  for (const file of files) {
    const header = new Uint8Array(512);
    const put = (at, s) => header.set(utf8.encode(s), at);
    const name = utf8.encode(file.name);
    if (name.length > 100) {
      throw new Error("a name too long for the archive: " + file.name);
    }
    header.set(name, 0);
    put(100, octal(0o644, 8));
    put(108, octal(0, 8));
    put(116, octal(0, 8));
    put(124, octal(file.bytes.length, 12));
    put(136, octal(mtime, 12));
    put(148, "        ");  // the checksum counts its own field as spaces
    put(156, "0");
    put(257, "ustar\u000000");
    let sum = 0;
    for (const b of header) {
      sum += b;
    }
    put(148, sum.toString(8).padStart(6, "0") + "\0 ");
    blocks.push(header, file.bytes, new Uint8Array((512 - file.bytes.length % 512) % 512));
  }
  blocks.push(new Uint8Array(1024));
  const all = new Uint8Array(blocks.reduce((n, b) => n + b.length, 0));
  let at = 0;
  for (const b of blocks) {
    all.set(b, at);
    at += b.length;
  }
  return all;
}
