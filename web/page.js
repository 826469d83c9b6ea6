// The page around the editor (linked in front of Emscripten's code with
// --pre-js): the canvas's whole-number scale, text mode and the restart, the
// files kept in the browser (IndexedDB, one record per file) and their panel,
// one tab at a time owning the files (Web Locks), and the leave question.
// The editor's own state is asked of the program (_QuarnelHasUnsavedWork,
// QuarnelNameToType); the canvas's pixels and the keys are the program's.
// All of it is inside one function, so that no name of its own meets one
// of Emscripten's (which has a global run(), for one).
(function() {
  "use strict";

  const kFolder = "/quarnel";  // the editor's working directory
  const kDatabase = "quarnel";
  const kStore = "files";
  const kLock = "quarnel-files";
  const kMaxUploadBytes = 1024 * 1024;  // no set or include file comes near it

  const page = {
    screen: document.getElementById("screen"),
    canvas: document.getElementById("canvas"),
    text: document.getElementById("text"),
    ended: document.getElementById("ended"),
    elsewhere: document.getElementById("elsewhere"),
    panel: document.getElementById("panel"),
    files: document.getElementById("files"),
    note: document.getElementById("storage-note"),
    message: document.getElementById("message"),
    upload: document.getElementById("upload-input"),
    database: null,     // the open IndexedDB, or null where the browser keeps nothing
    owner: true,        // false once another tab has taken the files over
    running: false,     // the editor is in graphics mode
    started: false,     // the folder is filled and the program has run
    copyCommits: Promise.resolve(),  // the recovery copy's commits still under way
  };

  Module["canvas"] = page.canvas;
  Module["print"] = line => { page.text.textContent += line + "\n"; };
  Module["printErr"] = line => {
    console.error(line);
    page.text.textContent += line + "\n";
  };

  // --- The screen ------------------------------------------------------------

  // The largest whole scale that fits, counted in device pixels, and a place on
  // whole device pixels, so that 125% or 150% display scaling still gives every
  // pixel of the picture the same size. The browser keeps places in 1/64ths of
  // a CSS pixel; a place it would round (137 device pixels at 125% is 109.6 CSS
  // pixels) is moved to the nearest device pixel before it that it keeps.
  function devicePlace(devicePixels, ratio) {
    for (let d = devicePixels; d > devicePixels - 200 && d > 0; --d) {
      const units = (d / ratio) * 64;
      if (Math.abs(units - Math.round(units)) < 1e-6) return d / ratio;
    }
    return 0;
  }

  function placeCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const width = page.screen.clientWidth * ratio;
    const height = page.screen.clientHeight * ratio;
    const scale = Math.max(1, Math.floor(Math.min(width / 320, height / 200)));
    const style = page.canvas.style;
    style.width = (320 * scale) / ratio + "px";
    style.height = (200 * scale) / ratio + "px";
    style.left = devicePlace(Math.floor((width - 320 * scale) / 2), ratio) + "px";
    style.top = devicePlace(Math.floor((height - 200 * scale) / 2), ratio) + "px";
  }
  window.addEventListener("resize", placeCanvas);
  placeCanvas();

  Module["quarnelToggleFullScreen"] = () => {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (page.screen.requestFullscreen) {
      page.screen.requestFullscreen().catch(() => {});
    }
  };

  // Graphics mode shows the canvas; text mode what the program prints, and a
  // way to start it again.
  Module["quarnelShowMode"] = graphics => {
    page.running = graphics;
    page.canvas.hidden = !graphics;
    page.text.hidden = graphics;
    page.ended.hidden = graphics;
    if (graphics) page.text.textContent = "";
  };

  document.getElementById("again").addEventListener("click", () => {
    if (page.owner) Module["callMain"]([]);
  });

  // Unsaved work is asked about before the tab closes or reloads, as the
  // desktop's close button does.
  window.addEventListener("beforeunload", event => {
    if (page.running && page.owner && Module["_QuarnelHasUnsavedWork"]()) {
      event.preventDefault();
      event.returnValue = "";
    }
  });

  // A clicked button keeps no focus: Space and Enter are the editor's.
  document.addEventListener("click", event => {
    if (event.target instanceof HTMLButtonElement) event.target.blur();
  });

  // The button that shows and hides the panel is seen only while the mouse
  // moves, so that it covers none of the picture otherwise.
  let pointerTimer = 0;
  document.addEventListener("mousemove", () => {
    document.body.classList.add("pointer");
    clearTimeout(pointerTimer);
    pointerTimer = setTimeout(() => document.body.classList.remove("pointer"), 3000);
  });

  document.getElementById("panel-toggle").addEventListener("click", () => {
    page.panel.hidden = !page.panel.hidden;
    if (!page.panel.hidden) page.panel.scrollIntoView();
  });

  // --- The browser's storage -------------------------------------------------

  function openDatabase() {
    return new Promise(resolve => {
      let request;
      try {
        request = indexedDB.open(kDatabase, 1);
      } catch (e) {
        resolve(null);
        return;
      }
      request.onupgradeneeded = () => request.result.createObjectStore(kStore);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
    });
  }

  function storedFiles(database) {
    return new Promise(resolve => {
      const files = [];
      try {
        const request = database.transaction(kStore).objectStore(kStore).openCursor();
        request.onsuccess = () => {
          const cursor = request.result;
          if (!cursor) {
            resolve(files);
            return;
          }
          files.push({name: String(cursor.key), bytes: new Uint8Array(cursor.value)});
          cursor.continue();
        };
        request.onerror = () => resolve(files);
      } catch (e) {
        resolve(files);
      }
    });
  }

  // One write of one record: true once the browser has committed it to disk.
  // A full or refused storage aborts the transaction and keeps the old record.
  function changeStored(change) {
    if (!page.owner) return Promise.resolve(false);
    if (!page.database) return Promise.resolve(true);
    return new Promise(resolve => {
      try {
        const transaction = page.database.transaction(kStore, "readwrite", {durability: "strict"});
        transaction.oncomplete = () => resolve(true);
        transaction.onerror = transaction.onabort = () => resolve(false);
        change(transaction.objectStore(kStore));
      } catch (e) {
        resolve(false);
      }
    });
  }

  // The program's writes, removals and renames wait for these
  // (pc_web_files.cpp). The panel is redrawn once the program has acted on
  // the answer (renamed a written file into place, or a refused rename back),
  // which it does before it next waits.
  // The recovery copy's writes do not wait for their commit, so that the
  // next key never waits for the storage; a refusal is told to the program
  // once it comes. The awaited changes below start only once those commits
  // are through: a save or an exit's removal of the copy always comes after
  // the copy's last write.
  Module["quarnelKeepFileLater"] = (name, bytes) => {
    const commit = changeStored(store => store.put(bytes, name)).then(kept => {
      if (!kept) Module["_QuarnelCopyRefused"]();
      setTimeout(showFiles, 0);
    });
    page.copyCommits = Promise.all([page.copyCommits, commit]);
  };

  Module["quarnelKeepFile"] = async (name, bytes) => {
    await page.copyCommits;
    const kept = await changeStored(store => store.put(bytes, name));
    if (kept) setTimeout(showFiles, 0);
    return kept;
  };

  Module["quarnelForgetFile"] = async name => {
    await page.copyCommits;
    const forgotten = await changeStored(store => store.delete(name));
    setTimeout(showFiles, 0);
    return forgotten;
  };

  // The program has renamed the file already. Both halves in one transaction:
  // a tab killed between two would leave the file under both names or, worse,
  // under neither.
  Module["quarnelMoveFile"] = async (from, to) => {
    await page.copyCommits;
    let bytes;
    try {
      bytes = FS.readFile(kFolder + "/" + to);
    } catch (e) {
      return false;
    }
    const moved = await changeStored(store => {
      store.put(bytes, to);
      store.delete(from);
    });
    setTimeout(showFiles, 0);
    return moved;
  };

  function askToKeep() {
    if (!page.database) {
      page.note.textContent = "This browser keeps no files for this page: download each file " +
          "you want to keep before you close the page.";
      return;
    }
    if (!navigator.storage || !navigator.storage.persist) return;
    navigator.storage.persist().then(granted => {
      if (!granted) {
        page.note.textContent = "The browser has not promised to keep these files and may clear " +
            "them when it runs short of room: download the ones you want to keep.";
      }
    });
  }

  // --- Owning the files --------------------------------------------------------

  // Fills the folder from the storage and starts the editor in it.
  async function run() {
    page.elsewhere.hidden = true;
    page.database = await openDatabase();
    FS.mkdir(kFolder);
    if (page.database) {
      // (No destructuring here: Debian's Emscripten mangles it in a for-of.)
      for (const file of await storedFiles(page.database)) {
        FS.writeFile(kFolder + "/" + file.name, file.bytes);
      }
    }
    FS.chdir(kFolder);
    page.started = true;
    document.body.classList.add("started");
    showFiles();
    askToKeep();
    Module["callMain"]([]);
  }

  function failed(error) {
    Module["printErr"]("Quarnel could not start: " + error);
    page.text.hidden = false;
  }

  // Once another tab owns the files, this tab's editor gets no more keys.
  // Registered before the program's own handler (on the same target and
  // phase), so it runs first.
  window.addEventListener("keydown", event => {
    if (!page.owner) event.stopImmediatePropagation();
  }, true);

  // Another tab took the files: this one stops, so that it can no longer write
  // over what the other one saves.
  function lost() {
    page.owner = false;
    page.running = false;
    page.canvas.hidden = true;
    page.text.hidden = true;
    page.ended.hidden = true;
    page.elsewhere.hidden = false;
    page.elsewhere.querySelector("p").textContent =
        "Quarnel was opened in another tab, which now keeps the files.";
    document.body.classList.remove("started");
  }

  // The lock is held as long as the page lives, or until another tab takes it.
  function ownFiles(options) {
    return navigator.locks.request(kLock, options, lock => {
      if (!lock) {
        page.elsewhere.hidden = false;
        return undefined;
      }
      run().catch(failed);
      return new Promise(() => {});
    }).catch(lost);
  }

  document.getElementById("take-over").addEventListener("click", () => {
    if (page.owner) {
      ownFiles({steal: true});
    } else {
      location.reload();
    }
  });

  Module["onRuntimeInitialized"] = () => {
    if (navigator.locks) {
      ownFiles({ifAvailable: true});
    } else {
      run().catch(failed);
    }
  };

  // --- The file panel ----------------------------------------------------------

  function say(text) { page.message.textContent = text; }

  function folderFiles() {
    const files = [];
    for (const name of FS.readdir(kFolder)) {
      const stat = FS.stat(kFolder + "/" + name);
      if (FS.isFile(stat.mode)) files.push({name: name, size: stat.size});
    }
    return files.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  }

  function button(label, action) {
    const element = document.createElement("button");
    element.textContent = label;
    element.addEventListener("click", action);
    return element;
  }

  function showFiles() {
    if (!page.started) return;
    const rows = folderFiles().map(file => {
      const row = document.createElement("tr");
      row.dataset.name = file.name;
      const name = document.createElement("td");
      name.textContent = file.name;
      const size = document.createElement("td");
      size.textContent = file.size.toLocaleString("en") + " bytes";
      const actions = document.createElement("td");
      actions.append(button("Download", () => download(file.name)),
                     button("Delete", () => remove(file.name)));
      row.append(name, size, actions);
      return row;
    });
    page.files.replaceChildren(...rows);
    page.files.dataset.count = rows.length;
  }

  function download(name) {
    const bytes = FS.readFile(kFolder + "/" + name);
    const url = URL.createObjectURL(new Blob([bytes], {type: "application/octet-stream"}));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  async function remove(name) {
    if (!confirm("Delete " + name + "?")) return;
    if (await changeStored(store => store.delete(name))) {
      FS.unlink(kFolder + "/" + name);
      say("Deleted " + name + ".");
    } else {
      say(name + " is not deleted: the browser's storage refused the change.");
    }
    showFiles();
  }

  function exists(name) {
    try {
      return FS.isFile(FS.stat(kFolder + "/" + name).mode);
    } catch (e) {
      return false;
    }
  }

  // An uploaded file takes a name the editor's file-name box can type.
  async function upload(file) {
    if (file.size > kMaxUploadBytes) {
      return file.name + " is not uploaded: it is larger than 1 MiB, and no set file is that large.";
    }
    Module["stringToUTF8"](file.name, Module["_QuarnelNameBuffer"](), 1024);
    const name = Module["UTF8ToString"](Module["_QuarnelNameToType"]());
    if (exists(name) && !confirm("Replace " + name + " with the uploaded " + file.name + "?")) {
      return file.name + " is not uploaded.";
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (!(await changeStored(store => store.put(bytes, name)))) {
      return file.name + " is not uploaded: the browser's storage refused it.";
    }
    FS.writeFile(kFolder + "/" + name, bytes);
    return name === file.name ? "Uploaded " + name + "."
                              : "Uploaded " + file.name + " as " + name + ": type " + name +
                                    " to load it.";
  }

  async function uploadAll(files) {
    if (!page.started || !page.owner) return;
    const lines = [];
    for (const file of files) lines.push(await upload(file));
    say(lines.join(" "));
    showFiles();
  }

  document.getElementById("upload").addEventListener("click", () => page.upload.click());
  page.upload.addEventListener("change", () => {
    uploadAll(Array.from(page.upload.files)).then(() => { page.upload.value = ""; });
  });
  document.addEventListener("dragover", event => event.preventDefault());
  document.addEventListener("drop", event => {
    event.preventDefault();
    if (event.dataTransfer) uploadAll(Array.from(event.dataTransfer.files));
  });
})();
