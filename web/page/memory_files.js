'use strict';
// A folder in memory for the class-list module, through the WASI calls its
// C library makes: the list handed in from a file picker or a drop, and the
// files a save writes (the graded list, the scratch files beside it), which
// the page offers as a download. Nothing reaches the disk or the network.
// The folder is flat and is the module's "/": the names the module sees are
// the names the user's files have.
const MemoryFiles = (() => {
  const E = { SUCCESS: 0, BADF: 8, EXIST: 20, INVAL: 28, ISDIR: 31, NOENT: 44, NOSYS: 52,
    NOTDIR: 54, SPIPE: 70, NOTEMPTY: 55 };
  const FILETYPE = { CHARACTER_DEVICE: 2, DIRECTORY: 3, REGULAR_FILE: 4 };
  const OFLAGS = { CREAT: 1, DIRECTORY: 2, EXCL: 4, TRUNC: 8 };
  const APPEND = 1;
  const ROOT = 3;  // the one preopened folder's descriptor
  const ROOT_NAME = '/';
  const nanoseconds = () => BigInt(Date.now()) * 1000000n;

  class Folder {
    constructor() {
      this.files = new Map();  // name: { bytes, size, inode, modified }
      this.descriptors = new Map();
      this.nextInode = 2n;
      this.memory = null;
    }

    // -- What the page does with the folder --------------------------------
    put(name, bytes) {
      this.files.set(name, { bytes, size: bytes.length, inode: this.nextInode++, modified: nanoseconds() });
    }
    take(name) {
      const file = this.files.get(name);
      return file && file.bytes.slice(0, file.size);
    }
    remove(name) { this.files.delete(name); }
    // Each name but those kept goes: a list replaced by another, a save's leftovers.
    keepOnly(names) {
      for (const name of [...this.files.keys()]) if (!names.includes(name)) this.files.delete(name);
    }

    // -- Helpers ----------------------------------------------------------
    view() { return new DataView(this.memory.buffer); }
    bytesAt(at, length) { return new Uint8Array(this.memory.buffer, at, length); }
    text(at, length) { return new TextDecoder().decode(this.bytesAt(at, length)); }
    // A path within the folder, as a name in it: "" for the folder itself;
    // null for one that leaves it or names a folder inside it.
    nameOf(at, length) {
      const parts = this.text(at, length).split('/').filter(part => part !== '' && part !== '.');
      if (parts.includes('..') || parts.length > 1) return null;
      return parts.length === 0 ? '' : parts[0];
    }
    grow(file, size) {
      if (size <= file.bytes.length) return;
      const bigger = new Uint8Array(Math.max(size, file.bytes.length * 2, 4096));
      bigger.set(file.bytes.subarray(0, file.size));
      file.bytes = bigger;
    }
    writeStat(at, file) {
      const view = this.view();
      for (let i = 0; i < 64; i += 8) view.setBigUint64(at + i, 0n, true);
      view.setBigUint64(at, 1n, true);  // the device
      if (file === null) {
        view.setBigUint64(at + 8, 1n, true);
        view.setUint8(at + 16, FILETYPE.DIRECTORY);
      } else {
        view.setBigUint64(at + 8, file.inode, true);
        view.setUint8(at + 16, FILETYPE.REGULAR_FILE);
        view.setBigUint64(at + 32, BigInt(file.size), true);
        for (const offset of [40, 48, 56]) view.setBigUint64(at + offset, file.modified, true);
      }
      view.setBigUint64(at + 24, 1n, true);  // links
    }
    // The iovecs' buffers, in order.
    *buffers(iovs, count) {
      const view = this.view();
      for (let i = 0; i < count; ++i)
        yield this.bytesAt(view.getUint32(iovs + 8 * i, true), view.getUint32(iovs + 8 * i + 4, true));
    }
    readAt(file, iovs, count, position) {
      let read = 0;
      for (const buffer of this.buffers(iovs, count)) {
        const n = Math.max(0, Math.min(buffer.length, file.size - position - read));
        buffer.set(file.bytes.subarray(position + read, position + read + n));
        read += n;
        if (n < buffer.length) break;
      }
      return read;
    }
    writeAt(file, iovs, count, position) {
      let written = 0;
      for (const buffer of this.buffers(iovs, count)) {
        this.grow(file, position + written + buffer.length);
        file.bytes.set(buffer, position + written);
        written += buffer.length;
        file.size = Math.max(file.size, position + written);  // before the next buffer grows it
      }
      file.modified = nanoseconds();
      return written;
    }

    // -- The WASI calls -----------------------------------------------------
    imports() {
      const calls = {
        args_sizes_get: (count, size) => {
          this.view().setUint32(count, 0, true); this.view().setUint32(size, 0, true); return E.SUCCESS;
        },
        args_get: () => E.SUCCESS,
        environ_sizes_get: (count, size) => {
          this.view().setUint32(count, 0, true); this.view().setUint32(size, 0, true); return E.SUCCESS;
        },
        environ_get: () => E.SUCCESS,
        clock_res_get: (id, at) => { this.view().setBigUint64(at, 1000n, true); return E.SUCCESS; },
        clock_time_get: (id, precision, at) => {
          const now = id === 0 ? nanoseconds() : BigInt(Math.round(performance.now() * 1e6));
          this.view().setBigUint64(at, now, true);
          return E.SUCCESS;
        },
        random_get: (at, length) => { crypto.getRandomValues(this.bytesAt(at, length)); return E.SUCCESS; },
        sched_yield: () => E.SUCCESS,
        proc_exit: code => { throw new Error(`the class-list module stopped (${code})`); },
        fd_prestat_get: (fd, at) => {
          if (fd !== ROOT) return E.BADF;
          this.view().setUint8(at, 0);
          this.view().setUint32(at + 4, ROOT_NAME.length, true);
          return E.SUCCESS;
        },
        fd_prestat_dir_name: (fd, at, length) => {
          if (fd !== ROOT) return E.BADF;
          this.bytesAt(at, length).set(new TextEncoder().encode(ROOT_NAME).subarray(0, length));
          return E.SUCCESS;
        },
        fd_fdstat_get: (fd, at) => {
          const open = this.descriptors.get(fd);
          if (fd > 2 && fd !== ROOT && !open) return E.BADF;
          const view = this.view();
          const type = fd <= 2 ? FILETYPE.CHARACTER_DEVICE : fd === ROOT ? FILETYPE.DIRECTORY : FILETYPE.REGULAR_FILE;
          view.setUint8(at, type);
          view.setUint16(at + 2, open?.append ? APPEND : 0, true);
          view.setBigUint64(at + 8, 0xFFFFFFFFFFFFFFFFn, true);
          view.setBigUint64(at + 16, 0xFFFFFFFFFFFFFFFFn, true);
          return E.SUCCESS;
        },
        fd_fdstat_set_flags: () => E.SUCCESS,
        fd_filestat_get: (fd, at) => {
          if (fd === ROOT) { this.writeStat(at, null); return E.SUCCESS; }
          const open = this.descriptors.get(fd);
          if (!open) return E.BADF;
          this.writeStat(at, open.file);
          return E.SUCCESS;
        },
        fd_filestat_set_size: (fd, size) => {
          const open = this.descriptors.get(fd);
          if (!open) return E.BADF;
          const wanted = Number(size);
          this.grow(open.file, wanted);
          if (wanted > open.file.size) open.file.bytes.fill(0, open.file.size, wanted);
          open.file.size = wanted;
          return E.SUCCESS;
        },
        fd_close: fd => (this.descriptors.delete(fd) ? E.SUCCESS : E.BADF),
        fd_sync: () => E.SUCCESS,
        fd_datasync: () => E.SUCCESS,
        fd_advise: () => E.SUCCESS,
        fd_read: (fd, iovs, count, at) => {
          const open = this.descriptors.get(fd);
          if (!open) return fd <= 2 ? (this.view().setUint32(at, 0, true), E.SUCCESS) : E.BADF;
          const read = this.readAt(open.file, iovs, count, open.position);
          open.position += read;
          this.view().setUint32(at, read, true);
          return E.SUCCESS;
        },
        fd_pread: (fd, iovs, count, offset, at) => {
          const open = this.descriptors.get(fd);
          if (!open) return E.BADF;
          this.view().setUint32(at, this.readAt(open.file, iovs, count, Number(offset)), true);
          return E.SUCCESS;
        },
        fd_write: (fd, iovs, count, at) => {
          const open = this.descriptors.get(fd);
          if (!open) {
            if (fd > 2) return E.BADF;
            let length = 0;  // what the module says on its standard streams goes nowhere
            for (const buffer of this.buffers(iovs, count)) length += buffer.length;
            this.view().setUint32(at, length, true);
            return E.SUCCESS;
          }
          if (open.append) open.position = open.file.size;
          const written = this.writeAt(open.file, iovs, count, open.position);
          open.position += written;
          this.view().setUint32(at, written, true);
          return E.SUCCESS;
        },
        fd_pwrite: (fd, iovs, count, offset, at) => {
          const open = this.descriptors.get(fd);
          if (!open) return E.BADF;
          this.view().setUint32(at, this.writeAt(open.file, iovs, count, Number(offset)), true);
          return E.SUCCESS;
        },
        fd_seek: (fd, offset, whence, at) => {
          const open = this.descriptors.get(fd);
          if (!open) return fd <= 2 ? E.SPIPE : E.BADF;
          const base = whence === 0 ? 0 : whence === 1 ? open.position : open.file.size;
          const position = base + Number(offset);
          if (position < 0) return E.INVAL;
          open.position = position;
          this.view().setBigUint64(at, BigInt(position), true);
          return E.SUCCESS;
        },
        fd_tell: (fd, at) => {
          const open = this.descriptors.get(fd);
          if (!open) return E.BADF;
          this.view().setBigUint64(at, BigInt(open.position), true);
          return E.SUCCESS;
        },
        fd_readdir: () => E.NOSYS,
        path_open: (dirfd, dirflags, pathAt, pathLength, oflags, rights, inherited, fdflags, at) => {
          if (dirfd !== ROOT) return E.BADF;
          const name = this.nameOf(pathAt, pathLength);
          if (name === null) return E.NOENT;
          if (name === '') {
            if (oflags & (OFLAGS.CREAT | OFLAGS.TRUNC)) return E.ISDIR;
            return E.NOSYS;  // the folder itself is only ever stat'ed
          }
          if (oflags & OFLAGS.DIRECTORY) return E.NOTDIR;
          let file = this.files.get(name);
          if (file && (oflags & OFLAGS.CREAT) && (oflags & OFLAGS.EXCL)) return E.EXIST;
          if (!file) {
            if (!(oflags & OFLAGS.CREAT)) return E.NOENT;
            this.put(name, new Uint8Array(0));
            file = this.files.get(name);
          }
          if (oflags & OFLAGS.TRUNC) { file.size = 0; file.modified = nanoseconds(); }
          let fd = ROOT + 1;
          while (this.descriptors.has(fd)) ++fd;
          this.descriptors.set(fd, { file, position: 0, append: (fdflags & APPEND) !== 0 });
          this.view().setUint32(at, fd, true);
          return E.SUCCESS;
        },
        path_filestat_get: (dirfd, flags, pathAt, pathLength, at) => {
          if (dirfd !== ROOT) return E.BADF;
          const name = this.nameOf(pathAt, pathLength);
          if (name === null) return E.NOENT;
          if (name === '') { this.writeStat(at, null); return E.SUCCESS; }
          const file = this.files.get(name);
          if (!file) return E.NOENT;
          this.writeStat(at, file);
          return E.SUCCESS;
        },
        path_rename: (fromFd, fromAt, fromLength, toFd, toAt, toLength) => {
          if (fromFd !== ROOT || toFd !== ROOT) return E.BADF;
          const from = this.nameOf(fromAt, fromLength), to = this.nameOf(toAt, toLength);
          if (!from || !to) return E.INVAL;
          const file = this.files.get(from);
          if (!file) return E.NOENT;
          this.files.delete(from);
          this.files.set(to, file);
          return E.SUCCESS;
        },
        path_unlink_file: (dirfd, pathAt, pathLength) => {
          if (dirfd !== ROOT) return E.BADF;
          const name = this.nameOf(pathAt, pathLength);
          if (!name) return name === '' ? E.ISDIR : E.NOENT;
          return this.files.delete(name) ? E.SUCCESS : E.NOENT;
        },
        path_create_directory: () => E.NOSYS,
        path_remove_directory: () => E.NOSYS,
        path_readlink: () => E.INVAL,
        path_symlink: () => E.NOSYS,
        path_link: () => E.NOSYS,
        poll_oneoff: () => E.NOSYS,
      };
      // Any other call the module might make fails as unsupported.
      return new Proxy(calls, { get: (all, name) => all[name] ?? (() => E.NOSYS) });
    }
  }
  return Folder;
})();
