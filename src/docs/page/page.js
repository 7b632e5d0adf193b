// The page shows one content page at a time: the one that the address's fragment names, or the
// diagram page when it names none that the page holds. The sidebar's links change the fragment,
// so the browser's history, a reload and a copied address all lead back to the same page.
function pageIdOf(fragment) {
    var id = fragment.charAt(0) === '#' ? fragment.slice(1) : fragment;
    try {
        return decodeURIComponent(id);
    } catch (error) {
        return id;
    }
}

// A page whose markup the page holds as text, to be parsed only when it is first shown.
function fillDeferredPage(page) {
    var block = page.querySelector(':scope > script.deferred-page');
    if (block) page.innerHTML = block.textContent;
}

function showContent(id) {
    var page = document.getElementById(id);
    if (!page || !page.classList.contains('content-page')) page = document.getElementById('erd');
    // While the page still loads, the page asked for may not be there yet; once it has loaded,
    // the page of the address is shown.
    if (!page) return;
    fillDeferredPage(page);
    document.querySelectorAll('.content-page.active').forEach(function (shown) {
        shown.classList.remove('active');
    });
    page.classList.add('active');
    document.querySelectorAll('.sidebar a[aria-current]').forEach(function (link) {
        link.removeAttribute('aria-current');
    });
    document.querySelectorAll('.sidebar a').forEach(function (link) {
        if (pageIdOf(link.getAttribute('href')) === page.id) link.setAttribute('aria-current', 'page');
    });
    drawDiagramsOf(page);
}

window.addEventListener('hashchange', function () {
    showContent(pageIdOf(location.hash));
});

document.addEventListener('DOMContentLoaded', function () {
    showContent(pageIdOf(location.hash));
    document.querySelector('.filter').addEventListener('input', function (event) {
        filterEntities(event.target.value);
    });
});

// A link within the page shows its page at once; the browser then changes the address, whose
// hashchange shows the same page again, which changes nothing.
document.addEventListener('click', function (event) {
    if (!event.target.closest) return;
    var link = event.target.closest('a[href^="#"]');
    if (link) showContent(pageIdOf(link.getAttribute('href')));
    var button = event.target.closest('.diagram-size button');
    if (button) drawOnRequest(button);
});

// The diagrams are drawn by the Mermaid library, one at a time, the first time their page is
// shown: the diagram page once the page has loaded, an entity's diagram when its page is opened.
// Diagrams too large to draw quickly wait for their button, since the browser does nothing else
// while the library lays them out.
var diagrams = { library: null, queue: Promise.resolve(), count: 0 };

var k_library_notice = 'The diagram cannot be drawn: the browser did not run the diagram library ' +
    'of this page, which it runs only exactly as morvane docs wrote it.';

// The bytes of base64 text, read as UTF-8.
function decodeBase64(text) {
    var binary = atob(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return new TextDecoder().decode(bytes);
}

// The library is a data block at the end of the page, in base64, run once the page has loaded, so
// that neither its size nor its start holds up the page. The page's security policy names the
// library's hash: the browser runs it only when the text is exactly that release.
function startDiagrams() {
    diagrams.queue = new Promise(function (resolve) {
        window.addEventListener('load', function () {
            var block = document.getElementById('diagram-library');
            var options = JSON.parse(document.getElementById('diagram-options').textContent);
            var script = document.createElement('script');
            try {
                script.text = decodeBase64(block.textContent);
            } catch (error) {
                script.text = '';
            }
            document.head.appendChild(script);
            // An inline script has run, or been refused, once it is in the document.
            script.remove();
            block.remove();
            var library = window.mermaid;
            if (library && typeof library.render === 'function') {
                library.initialize(options);
                diagrams.library = library;
            }
            resolve();
        });
    }).then(function () {
        if (diagrams.library) return;
        document.querySelectorAll('[data-on-request]').forEach(function (diagram) {
            showDiagramNotice(diagram, k_library_notice);
        });
    });
}

startDiagrams();

function drawDiagramsOf(page) {
    page.querySelectorAll('.mermaid, .entity-diagram, .area-diagram').forEach(function (diagram) {
        if (!diagram.hasAttribute('data-on-request')) drawDiagram(diagram);
    });
}

function drawOnRequest(button) {
    button.disabled = true;
    button.textContent = 'Drawing\u2026';
    drawDiagram(button.parentNode.nextElementSibling);
}

function drawDiagram(diagram) {
    if (diagram.hasAttribute('data-queued')) return;
    diagram.setAttribute('data-queued', '');
    diagrams.queue = diagrams.queue.then(function () {
        if (!diagrams.library) {
            showDiagramNotice(diagram, k_library_notice);
            return;
        }
        diagrams.count += 1;
        var source = diagram.textContent.trim();
        return diagrams.library.render('diagram-' + diagrams.count, source).then(function (drawn) {
            diagram.innerHTML = k_zoom_bar + '<div class="diagram-view" tabindex="0" role="group" ' +
                'aria-label="Diagram: + and - zoom, the arrow keys move it, 0 fits it">' +
                drawn.svg + '</div>';
            diagram.classList.add('drawn');
            removeDiagramSize(diagram);
            enableZoom(diagram);
        }, function (error) {
            showDiagramNotice(diagram, 'The diagram could not be drawn: ' +
                (error && error.message ? error.message : String(error)));
        });
    });
}

// Zoom and pan: the drawn diagram fits its width at first; the buttons, the wheel, dragging and
// the keyboard (+ - 0 and the arrow keys on the focused diagram) scale and move it within a view
// of fixed height, so that a large diagram can be read part by part.
var k_zoom_bar = '<div class="zoom-bar">' +
    '<button type="button" data-zoom="in" aria-label="Zoom in" title="Zoom in">+</button>' +
    '<button type="button" data-zoom="out" aria-label="Zoom out" title="Zoom out">\u2212</button>' +
    '<button type="button" data-zoom="fit" aria-label="Fit the diagram" title="Fit the diagram">Fit</button>' +
    '</div>';
var k_zoom_step = 1.25;
var k_zoom_limits = [0.25, 40];
var k_pan_step = 60;

function enableZoom(diagram) {
    var view = diagram.querySelector('.diagram-view');
    var svg = view.querySelector('svg');
    var state = { scale: 1, x: 0, y: 0 };
    // The view keeps the height that the fitted diagram takes, and room to look at it closer.
    var fitted = svg.getBoundingClientRect();
    var box = svg.viewBox && svg.viewBox.baseVal;
    var natural = box && box.height ? box.height : fitted.height;
    view.style.height = Math.max(fitted.height, Math.min(natural, window.innerHeight * 0.7)) + 'px';
    svg.style.transformOrigin = '0 0';

    function apply() {
        svg.style.transform = 'translate(' + state.x + 'px, ' + state.y + 'px) scale(' + state.scale + ')';
        diagram.setAttribute('data-scale', String(state.scale));
    }
    // Scales by `factor` about the point (px, py) of the view, which stays where it is.
    function zoom(factor, px, py) {
        var scale = Math.min(k_zoom_limits[1], Math.max(k_zoom_limits[0], state.scale * factor));
        var applied = scale / state.scale;
        state.x = px - (px - state.x) * applied;
        state.y = py - (py - state.y) * applied;
        state.scale = scale;
        apply();
    }
    function zoomAtCentre(factor) {
        zoom(factor, view.clientWidth / 2, view.clientHeight / 2);
    }
    function fit() {
        state = { scale: 1, x: 0, y: 0 };
        apply();
    }
    function pan(dx, dy) {
        state.x += dx;
        state.y += dy;
        apply();
    }

    diagram.querySelector('.zoom-bar').addEventListener('click', function (event) {
        var button = event.target.closest('button');
        if (!button) return;
        var action = button.getAttribute('data-zoom');
        if (action === 'in') zoomAtCentre(k_zoom_step);
        else if (action === 'out') zoomAtCentre(1 / k_zoom_step);
        else fit();
    });
    view.addEventListener('wheel', function (event) {
        event.preventDefault();
        var rect = view.getBoundingClientRect();
        zoom(Math.pow(k_zoom_step, -event.deltaY / 100), event.clientX - rect.left, event.clientY - rect.top);
    }, { passive: false });
    view.addEventListener('pointerdown', function (event) {
        if (event.button !== 0) return;
        var last = { x: event.clientX, y: event.clientY };
        view.setPointerCapture(event.pointerId);
        view.classList.add('dragging');
        function move(moved) {
            pan(moved.clientX - last.x, moved.clientY - last.y);
            last = { x: moved.clientX, y: moved.clientY };
        }
        function end() {
            view.classList.remove('dragging');
            view.removeEventListener('pointermove', move);
            view.removeEventListener('pointerup', end);
            view.removeEventListener('pointercancel', end);
        }
        view.addEventListener('pointermove', move);
        view.addEventListener('pointerup', end);
        view.addEventListener('pointercancel', end);
    });
    view.addEventListener('keydown', function (event) {
        var keys = {
            '+': function () { zoomAtCentre(k_zoom_step); },
            '=': function () { zoomAtCentre(k_zoom_step); },
            '-': function () { zoomAtCentre(1 / k_zoom_step); },
            '0': fit,
            ArrowLeft: function () { pan(k_pan_step, 0); },
            ArrowRight: function () { pan(-k_pan_step, 0); },
            ArrowUp: function () { pan(0, k_pan_step); },
            ArrowDown: function () { pan(0, -k_pan_step); },
        };
        var action = keys[event.key];
        if (!action || event.ctrlKey || event.metaKey || event.altKey) return;
        event.preventDefault();
        action();
    });
    apply();
}

function removeDiagramSize(diagram) {
    var size = diagram.previousElementSibling;
    if (size && size.className === 'diagram-size') size.remove();
}

function showDiagramNotice(diagram, text) {
    removeDiagramSize(diagram);
    var notice = document.createElement('p');
    notice.className = 'diagram-notice';
    notice.textContent = text;
    diagram.parentNode.insertBefore(notice, diagram);
}

// The lexicon items show pages of fixed ids that no entity page has, and the subject areas pages
// whose ids no entity page's id begins with.
function isEntityItem(item) {
    var id = pageIdOf(item.getAttribute('href'));
    return id !== 'abbreviations' && id !== 'glossary' && id.indexOf('area-') !== 0;
}

function filterEntities(text) {
    var wanted = text.toLowerCase();
    document.querySelectorAll('.sidebar .nav-item').forEach(function (item) {
        if (isEntityItem(item)) item.hidden = item.textContent.toLowerCase().indexOf(wanted) < 0;
    });
}

// A name that the sidebar cuts short is shown whole on hover.
document.addEventListener('mouseover', function (event) {
    var item = event.target.closest && event.target.closest('.nav-item');
    if (!item) return;
    if (item.scrollWidth > item.clientWidth) item.title = item.textContent;
    else item.removeAttribute('title');
});
