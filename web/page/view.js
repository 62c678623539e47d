'use strict';
// The window's view for its commands: the module (the window's commands
// and the engine) reads and sets the controls' texts through these few
// functions; each button runs its command by its index.
(() => {
  const window_ = document.getElementById('Kestavo');
  const stops = [...window_.querySelectorAll('[tabindex]')].sort((a, b) => a.tabIndex - b.tabIndex);
  const dialog = document.getElementById('information');
  const announcer = document.getElementById('announcer');
  const note = document.getElementById('boxNote');
  const encoder = new TextEncoder(), decoder = new TextDecoder();
  let memory, pending, audio, noteTimer;
  const text = (at, length) => decoder.decode(new Uint8Array(memory.buffer, at, length));
  const control = (at, length) => document.getElementById(text(at, length));

  const view = {
    boxTextLength: (at, length) => (pending = encoder.encode(control(at, length).value)).length,
    copyText: (into) => new Uint8Array(memory.buffer, into, pending.length).set(pending),
    setText(at, length, textAt, textLength) {
      const shown = control(at, length), value = text(textAt, textLength);
      if (shown instanceof HTMLInputElement) { shown.value = value; return; }
      shown.textContent = value;
      shown.setAttribute('aria-label', value);  // a label's name is its text, as on Linux
    },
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
      return instance.exports;
    });

  for (const button of window_.querySelectorAll('[data-command]'))
    button.addEventListener('click', () => ready.then(module => module.press(+button.dataset.command)));

  // Tab and Shift+Tab walk the stops in the order of their tab indices and
  // go on from one end to the other.
  window_.addEventListener('keydown', event => {
    const at = stops.indexOf(event.target);
    if (event.key !== 'Tab' || at < 0 || event.ctrlKey || event.altKey || event.metaKey) return;
    event.preventDefault();
    stops[(at + (event.shiftKey ? stops.length - 1 : 1)) % stops.length].focus();
  });
  document.getElementById(window_.dataset.firstFocus).focus({ preventScroll: true });

  if (document.querySelector('link[rel=manifest]') && 'serviceWorker' in navigator &&
      location.protocol !== 'file:')
    navigator.serviceWorker.register('service-worker.js');
})();
