'use strict';
// The class-list view: a thin view of the class-list module (the class-list
// view's core in WebAssembly, compiled the first time a list is opened).
// A list comes in by the file picker behind "Class list…" or by a drop on
// the page; its bytes go into the module's folder in memory and nowhere
// else. The module reads it in steps between the page's events, guesses the
// choices as kestavo-grade does and grades it with the eleven boxes as they
// stand; this script shows what it says, and a save is a download of the
// bytes the module wrote.
(() => {
  const $ = id => document.getElementById(id);
  const dialog = $('classList'), picker = $('classListFile'), opener = $('cmdClassList');
  const rowsBody = $('listRows'), head = $('listHead'), tableBox = $('listTableBox');
  const table = $('listTable');
  const thresholdBoxes = $('Kestavo').dataset.thresholds.split(' ').map($);
  const encoder = new TextEncoder(), decoder = new TextDecoder();
  const ROW_HEIGHT = 24;  // px, as page.css gives each row of the table
  const STEP_MS = 10;  // the longest the module reads before the page answers again
  const OVERSCAN = 10;  // rows made beyond the visible ones at each end
  const STANDING = { g: 'graded', w: 'mayBeWrong', n: 'noMark', e: 'excused', x: 'notGraded', o: '' };

  let module = null, loading = null, shown = null, shownRows = '', announced = 0, returnFocus = null;
  let busyUntil = -Infinity;  // when the last reading or grading ended
  const folder = new MemoryFiles();

  // -- The module ------------------------------------------------------------
  const load = () => loading ??= (async () => {
    const packed = Uint8Array.from(atob($('list-module').textContent), c => c.charCodeAt(0));
    const bytes = await new Response(new Blob([packed]).stream()
      .pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
    const { instance } = await WebAssembly.instantiate(bytes,
      { wasi_snapshot_preview1: folder.imports() });
    folder.memory = instance.exports.memory;
    instance.exports._initialize();
    module = instance.exports;
    return module;
  })();
  const give = text => {
    const bytes = encoder.encode(text);
    new Uint8Array(module.memory.buffer, module.reserve(bytes.length), bytes.length).set(bytes);
  };
  const output = () => decoder.decode(new Uint8Array(module.memory.buffer, module.outputAt(), module.outputLength()));
  const stateNow = () => { module.state(); return JSON.parse(output()); };

  // -- Opening -----------------------------------------------------------------
  const showView = () => {
    if (dialog.open) return;
    returnFocus = document.activeElement;
    dialog.showModal();
  };
  // A name the folder can hold: the file's own, without what a path would read.
  const nameOf = file => file.name.replace(/[/\\]/g, '_').replace(/^\.+$/, '') || 'class list';

  const open = async file => {
    showView();
    $('listStatus').textContent = `Reading ${file.name}…`;
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      showMessage(`${file.name} cannot be read: ${error.message}; nothing is written.`);
      return;
    }
    await load();
    const name = nameOf(file);
    // The list shown stays until the new one is read; the others go.
    folder.keepOnly(shown?.path ? [shown.path] : []);
    folder.put(name, bytes);
    // The boxes as they stand: while the view is open they cannot change.
    give(thresholdBoxes.map(box => box.value).join('\n'));
    module.setThresholds();
    give(name);
    module.open();
    readOn();
  };

  // The module reads a few milliseconds at a time; a message to the page's
  // own port comes back sooner than a timer would.
  const tick = new MessageChannel();
  let ticking = false;
  tick.port1.onmessage = () => {
    const done = module.step(STEP_MS);
    render();
    ticking = !done;
    if (ticking) tick.port2.postMessage(null);
  };
  const readOn = () => {
    render();
    if (!ticking) tick.port2.postMessage(null);
    ticking = true;
  };

  // -- Choosing ------------------------------------------------------------------
  const choose = () => {
    const source = document.querySelector('input[name=listFullMark]:checked')?.value ?? 'row';
    const sheet = $('listSheet').value;
    const marks = [...$('listMarkBoxes').querySelectorAll('input:checked')].map(box => box.value);
    // The header's line as the user typed it; as the list had it (found, or
    // none) while the box shows the line found.
    const typed = $('listHeader').value.trim();
    const header = typed === String(shown.headerLine ?? '') ? String(shown.choices.headerLine ?? '') : typed;
    give([shown.workbook && sheet !== '' ? `+${sheet}` : '-', /^\d+$/.test(header) ? header : '',
      marks.join(','), source, $('listFullMarkNumber').value, $('listFullMarkColumn').value || '0'].join('\n'));
    module.choose();
    readOn();
  };

  // -- Saving ----------------------------------------------------------------------
  const save = () => {
    if (!module || !shown?.graded) return;
    const format = $('listFormat').value;
    const stem = shown.path.replace(/\.(csv|txt|tsv|xlsx|ods)$/i, '');
    const name = `${stem}-graded.${format}`;
    give(name);
    const written = module.save() === 1;
    const said = output();
    const bytes = written ? folder.take(name) : null;
    folder.keepOnly([shown.path]);
    if (!bytes) { showMessage(said); announce(said); return; }
    const types = { xlsx: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
      ods: 'application/vnd.oasis.opendocument.spreadsheet', csv: 'text/csv' };
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: types[format] }));
    link.download = name;
    link.hidden = true;
    dialog.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    showMessage(null);
    $('listStatus').textContent = said;
    announce(said);
  };

  // -- Showing ----------------------------------------------------------------------
  const announce = text => $('listAnnouncer').replaceChildren(text);
  const showMessage = text => {
    $('listMessage').hidden = !text;
    $('listMessage').textContent = text ?? '';
  };
  const element = (tag, properties = {}, ...children) => {
    const made = Object.assign(document.createElement(tag), properties);
    made.append(...children);
    return made;
  };

  const render = () => {
    const state = stateNow();
    const wasBusy = shown?.busy;
    $('listStatus').textContent = state.status;
    const bar = $('listProgress');
    bar.hidden = !state.reading;
    if (state.progress === null) bar.removeAttribute('value'); else bar.value = state.progress;
    $('listStop').hidden = !state.reading;
    showMessage(state.message);
    if (shown?.generation !== state.generation || shown?.path !== state.path) {
      const fresh = shown?.path !== state.path;
      shown = state;
      $('classListTitle').textContent = state.title;
      // The choices are made afresh: the keyboard stays on the one it was on.
      const focused = $('listChoices').contains(document.activeElement) ? document.activeElement.id : null;
      renderChoices(state);
      if (focused && document.activeElement?.id !== focused) $(focused)?.focus();
      renderHead(state);
      table.setAttribute('aria-rowcount', String(state.rowCount + 1));
      shownRows = '';
      if (fresh) tableBox.scrollTop = 0;
      // A new list is shown with the keyboard in its table.
      if (fresh && state.hasList) tableBox.focus();
      renderRows();
      renderNotes(state);
      renderSummaries(state);
      $('listSave').disabled = !state.graded;
    }
    if (wasBusy && !state.busy) busyUntil = performance.now();
    shown.busy = state.busy;
    if (state.gradings !== announced && !state.busy) {
      announced = state.gradings;
      if (state.graded) announce(state.announcement);
      else if (state.message) announce(state.message);
    }
  };

  const renderChoices = state => {
    $('listChoices').disabled = !state.hasList;
    const choices = state.choices;
    $('listSheetChoice').hidden = !state.workbook;
    const sheets = $('listSheet');
    sheets.replaceChildren(element('option', { value: '', textContent: 'The first that is not hidden' }),
      ...state.sheets.map(sheet => element('option', { value: sheet.name,
        textContent: sheet.hidden ? `${sheet.name} (hidden)` : sheet.name })));
    sheets.value = choices.sheet ?? '';
    $('listHeader').value = state.headerLine ?? '';
    $('listMarkBoxes').replaceChildren(...state.headerNames.map((name, column) => {
      const box = element('input', { type: 'checkbox', value: String(column), id: `listMark${column}`,
        checked: choices.marks.includes(column) });
      return element('span', { className: 'mark' }, box, ' ', element('label', { htmlFor: box.id, textContent: name }));
    }));
    const source = choices.fullMark.source;
    for (const radio of document.querySelectorAll('input[name=listFullMark]')) radio.checked = radio.value === source;
    $('listFullRowLine').textContent = state.fullMarkRowLine ? `(line ${state.fullMarkRowLine})` : '';
    $('listFullMarkNumber').value = choices.fullMark.number;
    $('listFullMarkColumn').replaceChildren(...state.headerNames.map((name, column) =>
      element('option', { value: String(column), textContent: name })));
    $('listFullMarkColumn').value = String(choices.fullMark.column);
  };

  const renderHead = state => {
    head.replaceChildren(element('th', { scope: 'col', textContent: 'Line' }),
      ...state.columns.map(column => element('th', { scope: 'col', className: column.role, textContent: column.name })));
    head.setAttribute('aria-rowindex', '1');
  };

  // Only the rows in view (and a few beyond) are in the page; spacers of the
  // others' height keep the scroll bar true, and aria-rowindex tells each
  // row's place among all of them.
  const renderRows = () => {
    if (!shown) return;
    const count = shown.rowCount;
    const visible = Math.ceil(tableBox.clientHeight / ROW_HEIGHT) || 20;
    const first = Math.max(0, Math.min(count - 1, Math.floor(tableBox.scrollTop / ROW_HEIGHT) - OVERSCAN));
    const wanted = Math.max(0, Math.min(count - first, visible + 2 * OVERSCAN));
    const key = `${shown.generation}:${first}:${wanted}`;
    if (key === shownRows) return;
    shownRows = key;
    module.rows(first, wanted);
    const rows = JSON.parse(output());
    const spacer = height => {
      const row = element('tr', { className: 'spacer' });
      row.setAttribute('aria-hidden', 'true');
      row.style.height = `${height}px`;
      return row;
    };
    const made = rows.map((row, i) => {
      const line = element('th', { scope: 'row', textContent: String(row.line) });
      const tr = element('tr', {}, line, ...row.cells.map((text, column) => {
        const cell = element('td', { textContent: text });
        const standing = STANDING[row.standing[column]];
        cell.className = `${shown.columns[column].role}${standing ? ` ${standing}` : ''}`;
        return cell;
      }));
      tr.setAttribute('aria-rowindex', String(first + i + 2));
      return tr;
    });
    rowsBody.replaceChildren(spacer(first * ROW_HEIGHT), ...made,
      spacer((count - first - rows.length) * ROW_HEIGHT));
  };

  const renderNotes = state => {
    $('listNotes').replaceChildren(...state.notes.map(note =>
      element('li', { className: note.mayBeWrong ? 'mayBeWrong' : '', textContent: note.text })));
  };

  // Each mark column's summary: its counts, a table of rows per grade and
  // class, and the same as bars (SVG, its text real text), and its figures.
  const renderSummaries = state => {
    $('listSummaries').replaceChildren(...state.summaries.map(summary => {
      const entries = [...summary.grades, ...summary.classes];
      const counts = element('table', { className: 'counts' },
        element('caption', { textContent: `Rows of each grade and class, ${summary.column}` }),
        element('thead', {}, element('tr', {}, ...['Grade or class', 'Rows', 'Share'].map(name =>
          element('th', { scope: 'col', textContent: name })))),
        element('tbody', {}, ...entries.map(entry => element('tr', {},
          element('th', { scope: 'row', textContent: entry.name }),
          element('td', { textContent: String(entry.rows) }),
          element('td', { textContent: entry.share.slice(entry.share.lastIndexOf(', ') + 2) })))));
      return element('div', { className: 'summary' },
        element('h3', { textContent: summary.column }),
        element('p', { textContent: `${summary.graded} graded, ${summary.noMark} no mark, ` +
          `${summary.excused} excused, ${summary.notGraded} not graded` }),
        element('div', { className: 'figures' }, counts, chart(summary.column, summary.grades, summary.graded)),
        element('p', { textContent: `Percentage: ${summary.figures}` }));
    }));
  };

  const chart = (column, grades, graded) => {
    const svgNs = 'http://www.w3.org/2000/svg';
    const make = (tag, attributes = {}) => {
      const made = document.createElementNS(svgNs, tag);
      for (const [name, value] of Object.entries(attributes)) made.setAttribute(name, String(value));
      return made;
    };
    const barHeight = 18, labelWidth = 34, width = 260, most = Math.max(1, ...grades.map(g => g.rows));
    const svg = make('svg', { class: 'chart', viewBox: `0 0 ${width} ${grades.length * barHeight}`,
      role: 'img', 'aria-label': `Grades of ${column}, as bars: ` + grades.map(g => g.share).join('; ') });
    grades.forEach((grade, i) => {
      const y = i * barHeight;
      const label = make('text', { x: labelWidth - 4, y: y + barHeight - 5, 'text-anchor': 'end' });
      label.textContent = grade.name;
      const length = graded === 0 ? 0 : (width - labelWidth - 30) * grade.rows / most;
      const bar = make('rect', { x: labelWidth, y: y + 3, width: length, height: barHeight - 6, class: 'bar' });
      const count = make('text', { x: labelWidth + length + 4, y: y + barHeight - 5 });
      count.textContent = String(grade.rows);
      svg.append(label, bar, count);
    });
    return svg;
  };

  // -- The ways in ------------------------------------------------------------------
  opener.addEventListener('click', () => picker.click());
  $('listOpen').addEventListener('click', () => picker.click());
  picker.addEventListener('change', () => {
    if (picker.files.length > 0) open(picker.files[0]);
    picker.value = '';
  });
  // A file dropped anywhere on the page.
  const carriesFiles = event => [...(event.dataTransfer?.types ?? [])].includes('Files');
  document.addEventListener('dragover', event => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', event => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file) open(file);
  });

  $('listStop').addEventListener('click', () => { module?.cancel(); render(); });
  $('listSave').addEventListener('click', save);
  $('listClose').addEventListener('click', () => dialog.close());
  // Escape stops a reading first, as Stop does; then it closes the view.
  // The key itself is held back: a dialog's cancel cannot always be.
  // A key pressed while the list was being read, but seen only after a
  // long last step ended the reading, stops nothing and closes nothing.
  const pressedWhileBusy = event => shown?.busy || event.timeStamp <= busyUntil;
  dialog.addEventListener('keydown', event => {
    if (event.key !== 'Escape' || !pressedWhileBusy(event)) return;
    event.preventDefault();
    if (shown?.busy) $('listStop').click();
  });
  dialog.addEventListener('cancel', event => {
    if (pressedWhileBusy(event)) event.preventDefault();
  });
  dialog.addEventListener('close', () => {
    const back = returnFocus instanceof HTMLElement && returnFocus !== document.body ? returnFocus : opener;
    back.focus();
  });
  for (const id of ['listSheet', 'listHeader', 'listFullMarkNumber', 'listFullMarkColumn'])
    $(id).addEventListener('change', choose);
  $('listMarkBoxes').addEventListener('change', choose);
  for (const radio of document.querySelectorAll('input[name=listFullMark]')) radio.addEventListener('change', choose);
  // The full mark's number and column choose their source as they are used.
  $('listFullMarkNumber').addEventListener('input', () => { $('listFullNumber').checked = true; });
  $('listFullMarkColumn').addEventListener('change', () => { $('listFullColumn').checked = true; }, true);
  tableBox.addEventListener('scroll', () => requestAnimationFrame(renderRows), { passive: true });
  new ResizeObserver(() => renderRows()).observe(tableBox);
})();
