// The page around the editor (linked in front of Emscripten's code with
// --pre-js): the canvas's whole-number scale and the message line under it,
// text mode and the restart, the pointer over the picture (mouse, touch and
// pen), its image, the on-screen keys and the text input that brings up the
// system's keyboard for the file-name box, the files kept in the browser (IndexedDB, one
// record per file) and their panel, the records the folder cannot hold, one
// tab at a time owning the files (Web Locks), the leave question, the
// service worker's registration and the first keys' hint.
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
  // What uploads may fill the folder to. Every file stays in memory while the
  // page is open (Emscripten's in-memory file system), so this bounds the
  // page's memory and the time its start takes to fill the folder. Saves,
  // exports and the recovery copy pass it: they are the user's own work, and
  // a browser storage that is full fails them safely.
  const kFolderBytes = 8 * 1024 * 1024;
  const kFolderBound = "the folder holds at most 8 MiB; delete files to make room";
  const kNameMaxBytes = 255;  // as a desktop file system's names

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
    hint: document.getElementById("hint"),
    spoken: document.getElementById("spoken"),
    spokenJoins: false,  // a sentence given now joins those since the program last took a key
    skipped: document.getElementById("skipped"),
    skippedNote: document.getElementById("skipped-note"),
    upload: document.getElementById("upload-input"),
    keys: document.getElementById("keys"),
    entry: document.getElementById("text-entry"),
    scale: 1,             // device pixels to a screen pixel, as placeCanvas set it
    touched: false,       // a finger has been on the page: the on-screen keys show
    keyPressed: null,     // the on-screen key the last press on the bar began on
    shiftLatched: false,  // the on-screen Shift holds for the next on-screen key
    // The releases of the keys the page made, each waiting until the
    // program has taken the key's bytes: {code, key, bytes}, `bytes` the
    // count of key bytes ever queued once its press was.
    releases: [],
    // The one pointer the program follows (the first that presses, until
    // its last button is up): its pointerId, the buttons it holds, where it
    // is in screen pixels; and the wheel's part of a notch not yet sent.
    pointerId: null,
    pointerHeld: 0,
    pointerAt: {x: -1, y: -1},
    wheel: 0,
    // The pointer's image as the program last gave it (0xRRGGBB, -1 before
    // it has), the image's key as last made, and whether a mouse or a pen
    // has come (a finger shows no image).
    cursorFrame: -1,
    cursorFill: -1,
    cursorMade: "",
    cursorWanted: false,
    pointerTimer: 0,  // hides the panel's button once the mouse has stopped
    database: null,     // the open IndexedDB, or null where the browser keeps nothing
    owner: true,        // false once another tab has taken the files over
    running: false,     // the editor is in graphics mode
    started: false,     // the folder is filled and the program has run
    // The stored records that the folder could not take at start:
    // {key, label, reason, hasBytes}. Their values stay in the storage until
    // downloaded or deleted.
    skippedRecords: [],
    copyCommits: Promise.resolve(),  // the recovery copy's commits still under way
  };

  Module["canvas"] = page.canvas;
  Module["print"] = line => { page.text.textContent += line + "\n"; };
  // The program's stderr is the desktop's: its lines are the ones a user of
  // the page must see (a recovery copy the storage refused, work kept from an
  // earlier run), on the message line while the picture shows and among the
  // exit lines afterwards.
  Module["printErr"] = line => {
    console.error(line);
    page.text.textContent += line + "\n";
    say(line);
  };

  // The page's one message line, directly under the picture: what the
  // program says on stderr and the page's replies. Always text, never HTML:
  // it shows file names.
  function say(text) {
    page.message.textContent = text;
    page.message.title = text;  // the whole of a line cut at the screen's edge
    page.spokenJoins = false;
    speak(text);
  }

  // The polite live region, for a screen reader: what the program says of
  // its picture (Announce in pc.h: the status line's messages, the dialogs,
  // the name being typed, where the cursor stands) and the message line.
  // The sentences that answer one key are said together; the next key's
  // replace them, and so does a message of the page's own. A key ends the
  // join when the program takes it (pc_web_wait.cpp), not when it is
  // pressed: one typed ahead, while the program still answers the one before
  // (a beep, a save), must not cut that answer in two.
  function speak(text) {
    page.spoken.textContent = page.spokenJoins ? page.spoken.textContent + " " + text : text;
    page.spokenJoins = true;
  }
  Module["quarnelSay"] = speak;
  Module["quarnelInputTaken"] = keyBytesTaken => {
    page.spokenJoins = false;
    releaseTakenKeys(keyBytesTaken);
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

  // The picture and the message line below it are centred together, and the
  // line's room is kept whether it holds text or not, so that a message never
  // moves the picture. In full screen there is no line (the style sheet hides
  // it) and the picture has the whole screen. A window lower than the picture
  // at scale 1 still shows the line, over the picture's foot.
  // The on-screen keys, where they show, take their room below the line in
  // the same way, in full screen too (they are a touch screen's only keys).
  function placeCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const lineHeight = document.fullscreenElement ? 0 : parseFloat(getComputedStyle(page.message).height);
    const barHeight = page.keys.hidden ? 0 : page.keys.getBoundingClientRect().height;
    const room = page.screen.clientHeight - lineHeight - barHeight;
    const width = page.screen.clientWidth * ratio;
    const height = room * ratio;
    const scale = Math.max(1, Math.floor(Math.min(width / 320, height / 200)));
    const style = page.canvas.style;
    style.width = (320 * scale) / ratio + "px";
    style.height = (200 * scale) / ratio + "px";
    style.left = devicePlace(Math.floor((width - 320 * scale) / 2), ratio) + "px";
    const top = devicePlace(Math.floor((height - 200 * scale) / 2), ratio);
    style.top = top + "px";
    const below = top + (200 * scale) / ratio;
    page.message.style.top = Math.min(below, room) + "px";
    page.keys.style.top = Math.min(below, room) + lineHeight + "px";
    // The hint never covers the picture: on a window too low for the line
    // below it, only messages take the line.
    page.hint.style.top = page.message.style.top;
    page.hint.classList.toggle("no-room", below > room);
    page.scale = scale;
    showPointerImage();
  }
  window.addEventListener("resize", placeCanvas);
  document.addEventListener("fullscreenchange", placeCanvas);

  // --- The pointer -------------------------------------------------------------

  // The program's numbers for them (PointerAction and PointerButton in pc.h).
  const kMove = 0;
  const kPress = 1;
  const kRelease = 2;
  const kWheel = 3;
  const kNoButton = 0;
  // Each button's bit in a pointer event's `buttons`, and the program's number.
  const kButtons = [[1, 1], [4, 2], [2, 3]];  // left, middle, right
  const kOff = {x: -1, y: -1};
  // A notch of the wheel in each deltaMode: pixels, lines, pages.
  const kNotch = [100, 3, 1];
  // The most notches one event sends, as the program takes them
  // (kMaxWheelNotches in src/pc/pc.h); a larger sum is let go.
  const kMaxNotches = 255;

  // Where an event is on the picture, in screen pixels through the canvas's
  // own placement; off it (a bar, the line, outside the window) as -1, -1.
  function pictureAt(event) {
    const box = page.canvas.getBoundingClientRect();
    const x = Math.floor(((event.clientX - box.left) * 320) / box.width);
    const y = Math.floor(((event.clientY - box.top) * 200) / box.height);
    return x >= 0 && x < 320 && y >= 0 && y < 200 ? {x: x, y: y} : kOff;
  }

  function sendPointer(action, button, at, notches) {
    if (page.running && page.owner) Module["_QuarnelPointerEvent"](action, button, at.x, at.y, notches);
  }

  // A press starts on the picture or the black around it, never on a key, a
  // link or a line of text. Moves with no button held are not the program's
  // business (it draws nothing for them) and are not sent: a pointer that
  // only passes over the picture runs none of the program. A touch is the
  // left button where the finger is, a pen the mouse it stands for; only the
  // first finger counts. Pointer events alone are read, never the mouse
  // events a browser makes of a touch after them, so a touch acts once.
  function pointerChanged(event) {
    if (!event.isPrimary || (page.pointerId !== null && event.pointerId !== page.pointerId)) return;
    if (page.pointerId === null) {
      if (event.type !== "pointerdown" || (event.target !== page.canvas && event.target !== page.screen)) return;
      event.target.setPointerCapture(event.pointerId);
    }
    // A press on the picture is the program's alone: no text is selected,
    // no focus moves.
    if (event.type === "pointerdown") event.preventDefault();
    const at = pictureAt(event);
    const held = event.type === "pointercancel" ? 0 : event.buttons & 7;
    if (page.pointerHeld && (at.x !== page.pointerAt.x || at.y !== page.pointerAt.y)) {
      sendPointer(kMove, kNoButton, at, 0);
    }
    // (No destructuring in a for-of: Debian's Emscripten mangles it.)
    for (const button of kButtons) {
      const bit = button[0];
      if ((held & bit) !== (page.pointerHeld & bit)) sendPointer(held & bit ? kPress : kRelease, button[1], at, 0);
    }
    page.pointerHeld = held;
    page.pointerAt = at;
    page.pointerId = held ? event.pointerId : null;
  }
  for (const type of ["pointerdown", "pointermove", "pointerup", "pointercancel"]) {
    page.screen.addEventListener(type, pointerChanged);
  }
  page.canvas.addEventListener("contextmenu", event => event.preventDefault());

  // The wheel over the picture: smooth deltas add up, and each whole notch
  // is sent once; the page does not scroll. Ctrl with the wheel (a pinch on
  // a touchpad, too) stays the browser's zoom. A delta in a mode the page
  // does not know, or one that is no number, is left out: added in, it
  // would spoil the sum for the rest of the page's life.
  page.canvas.addEventListener("wheel", event => {
    if (event.ctrlKey) return;
    event.preventDefault();
    const notch = kNotch[event.deltaMode];
    if (notch === undefined || !Number.isFinite(event.deltaY)) return;
    page.wheel += event.deltaY / notch;
    // (A few small deltas may add up to a hair under a whole notch.)
    const notches = Math.trunc(page.wheel + Math.sign(page.wheel) * 1e-9);
    if (notches === 0) return;
    page.wheel -= notches;
    sendPointer(kWheel, kNoButton, pictureAt(event), Math.max(-kMaxNotches, Math.min(kMaxNotches, notches)));
  }, {passive: false});

  // The pointer's image over the picture, as the program last gave it
  // (SetPointerImage): a square of 5 x 5 screen pixels at the picture's
  // scale, a frame of one screen pixel around 3 x 3 of the fill, its hot
  // spot the centre pixel. The image is drawn in device pixels, 5 x scale of
  // them a side, and given at the device pixel ratio (image-set), so that
  // at 125% or 150% each of its screen pixels is as large as the picture's;
  // at 100% it is a plain url(). A cursor's hot spot is a whole number of
  // CSS pixels: the one whose device pixel falls in the centre screen pixel.
  // The colours are 0xRRGGBB, -1 while there is no image. The image is made
  // once a mouse or a pen has moved over the page: a finger shows none, and
  // a page no pointer has come to loads nothing for it.
  document.addEventListener("pointermove", event => {
    if (page.cursorWanted || event.pointerType === "touch") return;
    page.cursorWanted = true;
    showPointerImage();
  }, true);

  function cssColour(rgb) {
    return "#" + rgb.toString(16).padStart(6, "0");
  }

  function showPointerImage() {
    if (page.cursorFrame < 0 || !page.cursorWanted) return;
    const ratio = window.devicePixelRatio || 1;
    const made = [page.cursorFrame, page.cursorFill, page.scale, ratio].join();
    if (made === page.cursorMade) return;
    page.cursorMade = made;
    const s = page.scale;
    const image = document.createElement("canvas");
    image.width = image.height = 5 * s;
    const context = image.getContext("2d");
    context.fillStyle = cssColour(page.cursorFrame);
    context.fillRect(0, 0, 5 * s, 5 * s);
    context.fillStyle = cssColour(page.cursorFill);
    context.fillRect(s, s, 3 * s, 3 * s);
    const url = `url("${image.toDataURL("image/png")}")`;
    if (ratio === 1) {
      const hot = Math.floor((5 * s) / 2);
      page.canvas.style.cursor = `${url} ${hot} ${hot}, auto`;
      return;
    }
    let hot = Math.round((2.5 * s) / ratio);
    for (let h = Math.floor((2 * s) / ratio); h <= Math.ceil((3 * s) / ratio); ++h) {
      const device = h * ratio;
      if (Math.floor(device) >= 2 * s && Math.ceil(device) < 3 * s &&
          Math.abs(device - 2.5 * s) < Math.abs(hot * ratio - 2.5 * s)) {
        hot = h;
      }
    }
    page.canvas.style.cursor = `image-set(${url} ${ratio}x) ${hot} ${hot}, auto`;
  }

  // From the program: the pointer's image and the four shades, the brush
  // the one the fill shows (0..3), or -1.
  Module["quarnelPointerImage"] = (frame, fill, brush, shades) => {
    page.cursorFrame = frame;
    page.cursorFill = fill;
    showPointerImage();
    page.keys.querySelectorAll("button.colour").forEach((key, i) => {
      key.style.backgroundColor = cssColour(shades[i]);
      key.classList.toggle("brush", i === brush);
      key.setAttribute("aria-pressed", String(i === brush));
    });
  };

  // --- The on-screen keys ------------------------------------------------------

  // A bar of the editor's keys below the message line, for a screen with no
  // keyboard: shown where the main pointer is coarse, or from the first
  // touch on. Each key is given to the program as the keyboard's own key
  // event (its `code` and `key`), so that it goes through the keyboard's
  // path, the BIOS table included, and gives the same bytes. The key's
  // release (and with it the latched Shift's) waits until the program has
  // taken the key's bytes, however long it is busy first (a save awaiting
  // the storage, a beep): a release on a timer could come first, and the
  // program would read Shift up for a Shift key.
  function sendKey(code, key, shift) {
    const init = {code: code, key: key, shiftKey: shift, bubbles: true, cancelable: true};
    window.dispatchEvent(new KeyboardEvent("keydown", init));
    // Before the program has started there are no counts, and nothing that
    // could take the key.
    if (!page.started) {
      setTimeout(() => releaseKey({code: code, key: key}), 0);
      return;
    }
    page.releases.push({code: code, key: key, bytes: Module["_QuarnelKeyBytesQueued"]()});
    // A press the program queued nothing for is taken already.
    releaseTakenKeys(Module["_QuarnelKeyBytesTaken"]());
  }

  // The releases of the keys whose bytes are all taken, in the order of the
  // presses. Each in a task of its own, after the program has gone on from
  // the byte it took (and read the Shift of its press), not inside the
  // program's own call.
  function releaseTakenKeys(keyBytesTaken) {
    while (page.releases.length > 0 && page.releases[0].bytes <= keyBytesTaken) {
      const release = page.releases.shift();
      setTimeout(() => releaseKey(release), 0);
    }
  }

  function releaseKey(release) {
    window.dispatchEvent(new KeyboardEvent("keyup", {code: release.code, key: release.key, bubbles: true}));
  }

  const coarse = window.matchMedia("(pointer: coarse)");
  function showKeys() {
    const show = page.touched || coarse.matches;
    if (page.keys.hidden !== show) return;
    page.keys.hidden = !show;
    placeCanvas();
  }
  coarse.addEventListener("change", showKeys);
  // Shown once the first touch has ended, not at its start: the bar takes
  // room from the picture, which would move under the finger, and the press
  // and its stroke would be read at the picture's new place.
  function firstTouchEnded(event) {
    if (event.pointerType !== "touch" || page.touched) return;
    page.touched = true;
    showKeys();
  }
  document.addEventListener("pointerup", firstTouchEnded);
  document.addEventListener("pointercancel", firstTouchEnded);

  function latchShift(on) {
    page.shiftLatched = on;
    const key = page.keys.querySelector('[data-key="Shift"]');
    key.classList.toggle("latched", on);
    key.setAttribute("aria-pressed", String(on));
  }

  // Shift holds for the next key of the bar, whichever it is, and then lets
  // go; pressed again, it lets go at once. With it a letter is the capital
  // Shift types; any other character stays as it is, since the page cannot
  // know what the keyboard's layout would make of it.
  // A key acts on a click whose press began on it: the click that ends the
  // first touch, which shows the bar, may land on a key that has just come
  // under the finger.
  page.keys.addEventListener("click", event => {
    const key = event.target.closest("button");
    const pressed = page.keyPressed;
    page.keyPressed = null;
    if (!key || key !== pressed) return;
    if (key.dataset.key === "Shift") {
      latchShift(!page.shiftLatched);
      return;
    }
    const shift = page.shiftLatched;
    latchShift(false);
    const typed = key.dataset.key;
    sendKey(key.dataset.code, shift && /^[a-z]$/.test(typed) ? typed.toUpperCase() : typed, shift);
  });
  // The keys take no focus: the keyboard stays the editor's, and the text
  // input keeps the system's keyboard up.
  page.keys.addEventListener("pointerdown", event => {
    event.preventDefault();
    page.keyPressed = event.target.closest("button");
  });
  page.keys.addEventListener("mousedown", event => event.preventDefault());

  // --- Typing a name without a keyboard ------------------------------------------

  // While the program reads typed text (SetTextEntry), the hidden text input
  // has the focus, so that a touch screen's system keyboard comes up. What
  // that keyboard types into it goes to the program as the keys for those
  // characters, and the input is emptied again. A physical keyboard's keys
  // never get there: the program takes them (and prevents their typing) on
  // their way to the input.
  Module["quarnelTextEntry"] = open => {
    if (open) {
      page.entry.focus({preventScroll: true});
    } else if (document.activeElement === page.entry) {
      page.entry.blur();
    }
  };

  // A character as the key event a keyboard gives for it.
  function codeOf(c) {
    if (/^[a-z]$/i.test(c)) return "Key" + c.toUpperCase();
    if (/^[0-9]$/.test(c)) return "Digit" + c;
    return c === " " ? "Space" : "";
  }

  // What the input holds is taken before any key that follows it (a
  // composition's text may still be there when its Enter comes).
  function takeTyped() {
    const text = page.entry.value;
    page.entry.value = "";
    for (const c of text) sendKey(codeOf(c), c, false);
  }
  page.entry.addEventListener("input", event => {
    if (!event.isComposing) takeTyped();
  });
  page.entry.addEventListener("compositionend", takeTyped);
  // A system keyboard's Backspace and Enter may come with no key code, which
  // the program does not take: they go to it as the keyboard's keys.
  page.entry.addEventListener("keydown", event => {
    if (event.code === "" && (event.key === "Backspace" || event.key === "Enter")) {
      event.preventDefault();
      takeTyped();
      sendKey(event.key, event.key, false);
    }
  });
  page.entry.addEventListener("beforeinput", event => {
    if (event.inputType === "deleteContentBackward") {
      event.preventDefault();
      takeTyped();
      sendKey("Backspace", "Backspace", false);
    }
  });

  showKeys();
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
    // The on-screen keys show with the picture alone.
    if (!page.keys.hidden) placeCanvas();
  };

  // The program starts afresh: no part of a notch, no latched Shift and no
  // key held from the run before (its bytes were never all taken).
  document.getElementById("again").addEventListener("click", () => {
    if (!page.owner) return;
    page.wheel = 0;
    latchShift(false);
    for (const release of page.releases.splice(0)) releaseKey(release);
    Module["callMain"]([]);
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
  document.addEventListener("mousemove", () => {
    document.body.classList.add("pointer");
    clearTimeout(page.pointerTimer);
    page.pointerTimer = setTimeout(() => document.body.classList.remove("pointer"), 3000);
  });

  // The hint's link shows the panel, hidden or not, and keeps no focus
  // either: Enter is the editor's.
  document.getElementById("hint-link").addEventListener("click", event => {
    page.panel.hidden = false;
    event.currentTarget.blur();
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

  // Every record of the storage as {key, value, unreadable}, in key order.
  // All the values in one request, the fastest way IndexedDB has (with two
  // thousand set files it is most of the start's time). A record the browser cannot read back (a damaged disk, a large value's
  // file gone) fails that request, and then each record is asked for alone,
  // the failures marked unreadable. Never fails: a storage that cannot be
  // read at all gives what was read.
  function storedRecords(database) {
    return new Promise(resolve => {
      let keys = [];
      let records = [];
      let transaction;
      try {
        transaction = database.transaction(kStore);
      } catch (e) {
        resolve(records);
        return;
      }
      transaction.oncomplete = transaction.onabort = () => resolve(records);
      const store = transaction.objectStore(kStore);
      const keysRequest = store.getAllKeys();
      const valuesRequest = store.getAll();
      keysRequest.onsuccess = () => { keys = keysRequest.result; };
      keysRequest.onerror = event => event.preventDefault();
      valuesRequest.onsuccess = () => {
        const values = valuesRequest.result;
        if (values.length !== keys.length) return;
        records = keys.map((key, i) => ({key: key, value: values[i], unreadable: false}));
      };
      valuesRequest.onerror = event => {
        event.preventDefault();  // the transaction goes on, for the records one by one
        records = keys.map(key => ({key: key, value: undefined, unreadable: false}));
        for (const record of records) {
          const request = store.get(record.key);
          request.onsuccess = () => { record.value = request.result; };
          request.onerror = failure => {
            failure.preventDefault();
            record.unreadable = true;
          };
        }
      };
    });
  }

  // Why the folder cannot hold a file of this name, or "" when it can.
  function unfitName(name) {
    if (typeof name !== "string") return "its name is not text";
    if (name === "") return "its name is empty";
    if (name === "." || name === "..") return `"${name}" names a folder, not a file`;
    if (name.includes("/")) return "its name holds a /";
    if (name.includes("\0")) return "its name holds a NUL character";
    // (A character is at most 3 bytes of UTF-8 a UTF-16 unit.)
    if (name.length * 3 > kNameMaxBytes && new TextEncoder().encode(name).length > kNameMaxBytes) {
      return `its name is longer than ${kNameMaxBytes} bytes`;
    }
    return "";
  }

  // A record's value as the bytes of a file, or null: the page keeps every
  // file as a Uint8Array (an ArrayBuffer is taken too).
  function fileBytes(value) {
    if (value instanceof Uint8Array) return value;
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    return null;
  }

  // Bytes of some other shape can still be downloaded.
  function hasBytes(value) {
    return ArrayBuffer.isView(value) || value instanceof ArrayBuffer || value instanceof Blob;
  }

  function kindOf(value) {
    if (value === null || value === undefined) return "nothing";
    if (typeof value === "string") return "text";
    if (typeof value !== "object") return `a ${typeof value}`;
    if (Array.isArray(value)) return "a list";
    const type = Object.getPrototypeOf(value);
    return type === Object.prototype || type === null || !type.constructor.name ? "an object"
                                                                                : `a ${type.constructor.name}`;
  }

  // A record's key as the panel shows it.
  function recordLabel(key) {
    if (key === "") return "(no name)";
    return typeof key === "string" ? key : `${kindOf(key)} key ${String(key)}`;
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

  // Each stored record goes into the folder as a file, or, where the folder
  // cannot hold it, into the panel's list of records left out, with the
  // reason: whatever the storage holds, the editor starts. The folder takes
  // the stored bytes themselves, with no copy.
  function fillFolder(records) {
    page.skippedRecords = [];
    // (No destructuring here: Debian's Emscripten mangles it in a for-of.)
    for (const record of records) {
      const bytes = fileBytes(record.value);
      let reason = record.unreadable ? "the browser could not read it back"
                   : unfitName(record.key) ||
                         (bytes ? "" : `it holds ${kindOf(record.value)}, not a file's bytes`);
      if (!reason) {
        try {
          // What FS.writeFile with canOwn leaves, without a stream opened and
          // closed for each of two thousand files.
          const node = FS.create(kFolder + "/" + record.key, 0o644);
          node.contents = bytes;
          node.usedBytes = bytes.length;
        } catch (e) {
          reason = "the folder refused it";
        }
      }
      if (reason) {
        page.skippedRecords.push({key: record.key, label: recordLabel(record.key), reason: reason,
                                  hasBytes: !record.unreadable && hasBytes(record.value)});
      }
    }
  }

  // Fills the folder from the storage and starts the editor in it.
  async function run() {
    page.elsewhere.hidden = true;
    page.database = await openDatabase();
    FS.mkdir(kFolder);
    if (page.database) fillFolder(await storedRecords(page.database));
    FS.chdir(kFolder);
    page.started = true;
    document.body.classList.add("started");
    askToKeep();
    Module["callMain"]([]);
    // The program has shown its first frame and waits for a key: the panel,
    // two thousand rows at the most, comes after it.
    showFiles();
    keepSiteOffline();
  }

  // --- Offline -------------------------------------------------------------------

  // The site (not the single file, which has no manifest and no worker) is
  // kept by its service worker (web/worker.js). Registered once the program
  // runs, so that every file of this build is loaded: a new build the
  // browser finds is then told to take over at once, to be shown by the
  // next load, never under this one.
  function keepSiteOffline() {
    if (!navigator.serviceWorker || !document.querySelector('link[rel="manifest"]')) return;
    const take = worker => {
      if (worker && worker.state === "installed") worker.postMessage("take");
    };
    const watch = worker => {
      if (worker) worker.addEventListener("statechange", () => take(worker));
    };
    navigator.serviceWorker.register("worker.js").then(registration => {
      take(registration.waiting);
      // An install may be under way already, begun while the program started.
      watch(registration.installing);
      registration.addEventListener("updatefound", () => watch(registration.installing));
    }).catch(error => console.warn("The page is not kept for offline use: " + error));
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

  function folderFiles() {
    const files = [];
    for (const name of FS.readdir(kFolder)) {
      const stat = FS.stat(kFolder + "/" + name);
      if (FS.isFile(stat.mode)) files.push({name: name, size: stat.size});
    }
    return files.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  }

  const kCount = new Intl.NumberFormat("en");  // one for all the rows: each new one is slow

  function button(label, action) {
    const element = document.createElement("button");
    element.textContent = label;
    element.addEventListener("click", action);
    return element;
  }

  // A row of cells, each set as text: names are never read as HTML.
  function panelRow(texts, buttons) {
    const row = document.createElement("tr");
    for (const text of texts) {
      const cell = document.createElement("td");
      cell.textContent = text;
      row.append(cell);
    }
    const actions = document.createElement("td");
    actions.append(...buttons);
    row.append(actions);
    return row;
  }

  function showFiles() {
    if (!page.started) return;
    const rows = folderFiles().map(file => {
      const buttons = [button("Download", () => download(file.name)),
                       button("Delete", () => remove(file.name))];
      // A set file downloads in each of the converter's forms, a button each:
      // two downloads from one click would meet the browser's block.
      if (!setFileFault(file.name, fileStart(file))) {
        for (const ending of kFormEndings) {
          buttons.push(button(ending, () => downloadForm(file.name, ending)));
        }
      }
      const row = panelRow([file.name, kCount.format(file.size) + " bytes"], buttons);
      row.dataset.name = file.name;
      return row;
    });
    page.files.replaceChildren(...rows);
    page.files.dataset.count = rows.length;
    const skipped = page.skippedRecords.map(record => {
      const buttons = [button("Delete", () => removeRecord(record))];
      if (record.hasBytes) buttons.unshift(button("Download", () => downloadRecord(record)));
      const row = panelRow([record.label, record.reason], buttons);
      row.dataset.label = record.label;
      return row;
    });
    page.skipped.replaceChildren(...skipped);
    page.skippedNote.hidden = skipped.length === 0;
  }

  function offerDownload(blob, name) {
    const url = URL.createObjectURL(blob);
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  function download(name) {
    const bytes = FS.readFile(kFolder + "/" + name);
    offerDownload(new Blob([bytes], {type: "application/octet-stream"}), name);
  }

  // A record left out is read from the storage only when asked for: none of
  // them is held in memory. A name the folder cannot hold is no better as a
  // downloaded file's.
  function downloadRecord(record) {
    const request = page.database.transaction(kStore).objectStore(kStore).get(record.key);
    request.onsuccess = () => {
      const value = request.result;
      const blob = value instanceof Blob ? value : new Blob([value], {type: "application/octet-stream"});
      const name = unfitName(record.key) ? "unnamed record" : record.key;
      offerDownload(blob, name);
    };
    request.onerror = () => say(`${record.label} is not downloaded: the browser could not read it back.`);
  }

  async function removeRecord(record) {
    if (!confirm("Delete the stored record " + record.label + "?")) return;
    if (await changeStored(store => store.delete(record.key))) {
      page.skippedRecords = page.skippedRecords.filter(r => r !== record);
      say("Deleted the stored record " + record.label + ".");
    } else {
      say(record.label + " is not deleted: the browser's storage refused the change.");
    }
    showFiles();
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

  function folderBytes() {
    return folderFiles().reduce((sum, file) => sum + file.size, 0);
  }

  // --- The converter's forms ------------------------------------------------------

  // The program's converter code (web_main.cpp) takes its input from memory
  // the page fills and answers in memory the page reads: a copy each way.
  const kFormEndings = [".QNL", ".INC", ".png", ".2bpp", ".c", ".h", ".asm"];
  const kRawName = /\.(2bpp|chr|bin)$/i;
  const kPngName = /\.png$/i;

  function formInput(bytes) {
    HEAPU8.set(bytes, Module["_QuarnelFormInput"](bytes.length));
  }

  function formOutput() {
    const at = Module["_QuarnelFormOutput"]();
    return HEAPU8.slice(at, at + Module["_QuarnelFormOutputSize"]());
  }

  function formFault() {
    return Module["UTF8ToString"](Module["_QuarnelFormFault"]());
  }

  function nameForForm(name) {
    Module["stringToUTF8"](name, Module["_QuarnelNameBuffer"](), 1024);
  }

  // Why the bytes are no set file, in the converter's words, or "" for a
  // set file: the check is the editor's own parser, the one its load and the
  // converter use (web_main.cpp). The name words the reason only.
  function setFileFault(name, bytes) {
    formInput(bytes);
    nameForForm(name);
    return Module["_QuarnelCheckSetFile"]() ? "" : formFault();
  }

  // As much of a file in the folder as the set file parser reads: a file of
  // a megabyte is not copied whole for each redraw of the panel.
  function fileStart(file) {
    const start = new Uint8Array(Math.min(file.size, Module["_QuarnelSetFileBytes"]()));
    const stream = FS.open(kFolder + "/" + file.name, "r");
    try {
      return start.subarray(0, FS.read(stream, start, 0, start.length, 0));
    } finally {
      FS.close(stream);
    }
  }

  // The name the converted set file takes: the upload's, with .QNL for its
  // ending.
  function setNameFor(name) {
    return name.replace(/\.[^.]*$/, "") + ".QNL";
  }

  // The PNG's pixels as the browser decodes them, its colour space and alpha
  // left as stored, as 8-bit RGBA.
  async function pngPixels(blob) {
    const bitmap = await createImageBitmap(blob, {colorSpaceConversion: "none", premultiplyAlpha: "none"});
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext("2d", {willReadFrequently: true});
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    return context.getImageData(0, 0, canvas.width, canvas.height);
  }

  // Raw tiles or a PNG made a set file by the converter's code: {bytes,
  // count}, or {fault} in the converter's words. A PNG is checked by the
  // converter's chunk walk before the browser decodes it; 16-bit samples and
  // partly transparent pixels, which the browser may not give exactly as
  // stored, are left to the desktop converter.
  async function convertUpload(file, bytes) {
    formInput(bytes);
    let count;
    if (kRawName.test(file.name)) {
      count = Module["_QuarnelSetFromRaw"]();
    } else {
      if (!Module["_QuarnelCheckPng"]()) return {fault: formFault()};
      const desktop = `convert it with quarnel-convert ${file.name} ${setNameFor(file.name)}`;
      if (Module["_QuarnelPngBitDepth"]() === 16) {
        return {fault: `has 16-bit samples, which the browser may round; ${desktop}`};
      }
      let image;
      try {
        image = await pngPixels(file);
      } catch (e) {
        return {fault: "is a PNG image the browser cannot decode"};
      }
      for (let i = 3; i < image.data.length; i += 4) {
        if (image.data[i] !== 0 && image.data[i] !== 255) {
          return {fault: `has partly transparent pixels, whose colours the browser may change; ${desktop}`};
        }
      }
      formInput(image.data);
      count = Module["_QuarnelSetFromPixels"](image.width, image.height);
    }
    return count < 0 ? {fault: formFault()} : {bytes: formOutput(), count: count};
  }

  // A set file downloaded in the form of the ending, with the converter's
  // default options; a PNG's pixels come from the converter and the browser
  // encodes them.
  async function downloadForm(name, ending) {
    formInput(FS.readFile(kFolder + "/" + name));
    const target = name.replace(/\.[^.]*$/, "") + ending;
    nameForForm(target);
    if (Module["_QuarnelFormFromSet"]() < 0) {
      say(`${name} is not downloaded as ${ending}: ${name}: ${formFault()}.`);
      return;
    }
    const output = formOutput();
    if (ending !== ".png") {
      offerDownload(new Blob([output], {type: "application/octet-stream"}), target);
      return;
    }
    const width = Module["_QuarnelFormImageWidth"]();
    const height = output.length / 3 / width;
    const rgba = new Uint8ClampedArray(width * height * 4);
    for (let i = 0, j = 0; i < output.length; i += 3, j += 4) {
      rgba[j] = output[i];
      rgba[j + 1] = output[i + 1];
      rgba[j + 2] = output[i + 2];
      rgba[j + 3] = 255;
    }
    const canvas = new OffscreenCanvas(width, height);
    canvas.getContext("2d").putImageData(new ImageData(rgba, width, height), 0, 0);
    offerDownload(await canvas.convertToBlob({type: "image/png"}), target);
  }

  // An uploaded file takes a name the editor's file-name box can type. Its
  // bytes, name and size are checked before anything is stored.
  // Raw tiles and PNGs are kept as the set file they convert to; anything
  // else must be a set file, as L loads one, or it is refused with the
  // converter's reason. So an include file is refused too: nothing in the
  // page reads one, and its set file's .INC button makes it again.
  async function upload(file) {
    if (file.size > kMaxUploadBytes) {
      return file.name + " is not uploaded: it is larger than 1 MiB, and no set file is that large.";
    }
    let bytes = new Uint8Array(await file.arrayBuffer());
    let converted = null;
    if (kRawName.test(file.name) || kPngName.test(file.name)) {
      converted = await convertUpload(file, bytes);
      if (converted.fault) return `${file.name}: ${converted.fault}; it is not uploaded.`;
      bytes = converted.bytes;
    } else {
      const fault = setFileFault(file.name, bytes);
      if (fault) return `${file.name}: ${fault}; it is not uploaded.`;
    }
    nameForForm(converted ? setNameFor(file.name) : file.name);
    const name = Module["UTF8ToString"](Module["_QuarnelNameToType"]());
    const unfit = unfitName(name);
    if (unfit) return `The file "${file.name}" is not uploaded: ${unfit}.`;
    const replaces = exists(name);
    const freed = replaces ? FS.stat(kFolder + "/" + name).size : 0;
    if (folderBytes() - freed + bytes.length > kFolderBytes) {
      return `${file.name} is not uploaded: ${kFolderBound}.`;
    }
    if (replaces && !confirm("Replace " + name + " with the uploaded " + file.name + "?")) {
      return file.name + " is not uploaded.";
    }
    if (!(await changeStored(store => store.put(bytes, name)))) {
      return file.name + " is not uploaded: the browser's storage refused it.";
    }
    FS.writeFile(kFolder + "/" + name, bytes);
    if (converted) {
      return `${file.name}: ${converted.count} ${converted.count === 1 ? "tile" : "tiles"} read, kept as ${name}`;
    }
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
