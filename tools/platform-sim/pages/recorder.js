// The simulator's recorder, put first into every page served from --exam-pages: each call the
// page makes into the client (cef.*) and each callback the client makes into the page (CLIENT_*)
// is posted to /sim/page-results, the same record the simulator's own exam page keeps, so that
// GET /sim/page-results shows what happened. The page's own functions still run unchanged.
(function () {
  'use strict';
  var PAGE = 'custom';
  var CALLBACKS = ['CLIENT_FACE_RECOGNITION_BLINK', 'CLIENT_FACE_COLLECTION', 'CLIENT_WEB_LIFECYCLE',
                   'CLIENT_SNAP_SHOT'];
  var FUNCTIONS = ['LoginOutFromWeb', 'OpenFaceCheck', 'OpenFaceMonitor', 'notificationClient',
                   'OpenScreenCutting', 'ScreenAndCapture', 'ShowClientTitle', 'ExamEnd'];
  function post(body) {
    body.page = PAGE;
    body.href = location.href;
    return fetch('/sim/page-results', { method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body), keepalive: true }).catch(function () {});
  }
  // A global callback the page defines (function declaration or window property) is wrapped
  // once it exists; one the page lacks is recorded all the same.
  function wrapCallback(name) {
    var current = window[name];
    if (current && current.__simRecorded) return;
    var inner = typeof current === 'function' ? current : null;
    var recorded = function (result) {
      var text = JSON.stringify(result);
      post({ kind: 'callback', name: name, value: text === undefined ? '' : text, argtype: typeof result });
      if (inner) return inner.apply(this, arguments);
    };
    recorded.__simRecorded = true;
    window[name] = recorded;
  }
  function wrapCef() {
    if (typeof cef === 'undefined' || cef.__simRecorded) return;
    FUNCTIONS.forEach(function (name) {
      var inner = cef[name];
      if (typeof inner !== 'function') return;
      cef[name] = function () {
        var arg = arguments.length > 0 ? arguments[0] : '';
        post({ kind: 'action', name: name, value: typeof arg === 'string' ? arg : String(arg) });
        return inner.apply(this, arguments);
      };
    });
    cef.__simRecorded = true;
  }
  function wrapAll() {
    CALLBACKS.forEach(wrapCallback);
    wrapCef();
  }
  wrapAll();
  document.addEventListener('DOMContentLoaded', wrapAll);
  window.addEventListener('load', function () {
    wrapAll();
    post({ kind: 'loaded', name: PAGE, value: document.cookie, cef: typeof cef });
  });
  // Pages that define their callbacks later (after a script loads) are wrapped within 500 ms.
  setInterval(wrapAll, 500);
  window.addEventListener('pagehide', function () {
    navigator.sendBeacon('/sim/page-results', JSON.stringify({ page: PAGE, kind: 'closed', name: PAGE, value: '',
                                                              href: location.href }));
  });
})();
