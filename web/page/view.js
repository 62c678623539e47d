'use strict';
// The window's view for its commands: the module (the window's commands
// and the engine) reads and sets the controls' texts through these few
// functions; each button runs its command by its index.
(() => {
  const window_ = document.getElementById('Kestavo');
  const dialog = document.getElementById('information');
  const announcer = document.getElementById('announcer');
  const note = document.getElementById('boxNote');
  const encoder = new TextEncoder(), decoder = new TextDecoder();
  let memory, exports, pending, audio, noteTimer, copied;
  const text = (at, length) => decoder.decode(new Uint8Array(memory.buffer, at, length));
  const control = (at, length) => document.getElementById(text(at, length));

  const view = {
    textLength(at, length) {
      const shown = control(at, length);
      pending = encoder.encode(shown instanceof HTMLInputElement ? shown.value : shown.textContent);
      return pending.length;
    },
    copyText: (into) => new Uint8Array(memory.buffer, into, pending.length).set(pending),
    setText(at, length, textAt, textLength, spokenAt, spokenLength) {
      const shown = control(at, length), value = text(textAt, textLength);
      if (shown instanceof HTMLInputElement) { shown.value = value; return; }
      shown.textContent = value;
      // A label's name is its text, as on Linux, as a screen reader is
      // handed it ("A-minus" for "A-").
      shown.setAttribute('aria-label', text(spokenAt, spokenLength));
    },
    copied: (at, length) => { copied = text(at, length); },
    beep() {
      audio ??= new AudioContext();
      const tone = audio.createOscillator();
      tone.connect(audio.destination);
      tone.start(); tone.stop(audio.currentTime + 0.1);
    },
    // A new text node each time, so that the same words are announced again.
    announce: (at, length) => announcer.replaceChildren(text(at, length)),
    showInformation(titleAt, titleLength, textAt, textLength) {
      document.getElementById('informationTitle').textContent = text(titleAt, titleLength);
      document.getElementById('informationText').textContent = text(textAt, textLength);
      // Closed, the box gives the focus back where it was, and says so
      // again, so that a screen reader tells where the user is.
      const before = document.activeElement;
      dialog.addEventListener('close', () => {
        before.blur();
        setTimeout(() => before.focus(), 50);
      }, { once: true });
      dialog.showModal();
    },
    // A window the page opened, or an installed app's, closes; a tab the
    // user opened cannot, so the page ends in it.
    end() {
      window_.remove(); dialog.remove();
      document.getElementById('ended').hidden = false;
      window.close();
    },
  };

  // A box's maxlength cuts what does not fit silently: each insertion is
  // measured before it happens, as the browser will insert it into a
  // one-line box (line breaks at its end dropped, the others made spaces),
  // in UTF-16 units as maxlength counts them, and a cut is told with a beep,
  // below the box and through the announcer, as the desktop windows tell it.
  const oneLine = inserted => inserted.replace(/[\r\n]+$/, '').replace(/\r\n|\r|\n/g, ' ');
  const hideNote = () => { clearTimeout(noteTimer); note.hidden = true; };
  const tellCut = box => {
    view.beep();
    const place = box.getBoundingClientRect(), origin = window_.getBoundingClientRect();
    note.hidden = false;
    note.style.top = `${place.bottom - origin.top}px`;
    note.style.left = `${Math.max(0, Math.min(place.left - origin.left, origin.width - note.offsetWidth))}px`;
    clearTimeout(noteTimer);
    noteTimer = setTimeout(hideNote, 10000);
    announcer.replaceChildren(note.textContent);
  };
  window_.addEventListener('beforeinput', event => {
    const box = event.target;
    // A composition's text is in the box already while it is composed.
    if (!(box instanceof HTMLInputElement) || box.maxLength < 0 ||
        !event.inputType.startsWith('insert') || event.inputType === 'insertCompositionText') return;
    const inserted = event.data ?? event.dataTransfer?.getData('text/plain') ?? '';
    const kept = box.value.length - (box.selectionEnd - box.selectionStart);
    if (kept + oneLine(inserted).length > box.maxLength) tellCut(box);
  });
  // The next key or click puts the note away, as a tooltip goes.
  for (const put of ['keydown', 'pointerdown']) document.addEventListener(put, hideNote, true);
  window.addEventListener('blur', hideNote);

  const unsupported = new Proxy({}, { get: () => () => 52 });  // ENOSYS: the module uses no files
  const bytes = Uint8Array.from(atob(document.getElementById('module').textContent), c => c.charCodeAt(0));
  const ready = WebAssembly.instantiate(bytes, { view, wasi_snapshot_preview1: unsupported })
    .then(({ instance }) => {
      memory = instance.exports.memory;
      instance.exports._initialize();
      document.documentElement.dataset.ready = '';
      performance.mark('kestavo-ready');  // the first moment a press can grade
      exports = instance.exports;
      return exports;
    });

  // A press runs its command; after "Your Grade" the results are scrolled
  // into view where the screen is too small for the window (a phone, a zoom
  // of 400 %), so that the user sees what the press gave.
  const defaultButton = document.getElementById(window_.dataset.defaultButton);
  const results = document.getElementById(window_.dataset.results);
  for (const button of window_.querySelectorAll('[data-command]'))
    button.addEventListener('click', () => ready.then(module => {
      module.press(+button.dataset.command);
      if (button === defaultButton) results.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    }));

  // Enter in a box presses the default button, as in the desktop windows.
  window_.addEventListener('keydown', event => {
    if (event.key !== 'Enter' || !(event.target instanceof HTMLInputElement) || event.isComposing ||
        event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return;
    event.preventDefault();
    defaultButton.click();
  });
  // A copy (Ctrl+C) puts the results on the clipboard as lines ("Your
  // Grade: A-", ...) and says so, unless the focus is in a box or the
  // selection lies within one label: those copy their own text. With no
  // results it says there are none, and the browser copies what it would.
  const selectedInOneLabel = () => {
    const selection = getSelection();
    if (selection.isCollapsed || selection.rangeCount !== 1) return false;
    const within = selection.getRangeAt(0).commonAncestorContainer;
    return (within instanceof Element ? within : within.parentElement).closest('.label') !== null;
  };
  document.addEventListener('copy', event => {
    if (!memory || document.activeElement instanceof HTMLInputElement || selectedInOneLabel()) return;
    copied = '';
    exports.copyResults();
    if (copied === '') return;
    event.clipboardData.setData('text/plain', copied);
    event.preventDefault();
  });

  // An open information box keeps the focus, as a dialog box does, until
  // it is closed (Enter, Space or Escape), wherever a click has left it.
  document.addEventListener('keydown', event => {
    if (event.key !== 'Tab' || !dialog.open) return;
    event.preventDefault();
    document.getElementById('informationOk').focus();
  });
  // Tab and Shift+Tab are the browser's own: they walk the stops in the
  // order of their tab indices and, past either end, leave the page for the
  // browser, so that the keyboard is never held in it.
  document.getElementById(window_.dataset.firstFocus).focus({ preventScroll: true });

  if (document.querySelector('link[rel=manifest]') && 'serviceWorker' in navigator &&
      location.protocol !== 'file:')
    navigator.serviceWorker.register('service-worker.js');
})();
