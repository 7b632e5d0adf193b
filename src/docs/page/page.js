function showContent(id) {
    document.querySelectorAll('.content-page').forEach(function (page) {
        page.classList.remove('active');
    });
    document.getElementById(id).classList.add('active');
    drawDiagramsOf(document.getElementById(id));
}

// The diagrams are drawn by the Mermaid library, one at a time, the first time their page is
// shown: the diagram page once the page has loaded, an entity's diagram when its page is opened.
// Diagrams too large to draw quickly wait for their button, since the browser does nothing else
// while the library lays them out.
var diagrams = { library: null, queue: Promise.resolve(), notice: '', count: 0 };

// Loads the library once the page has loaded, so that neither its size nor a host that does not
// answer holds up the page. The browser runs it only when it matches its integrity hash.
function startDiagrams(options, notice, source, integrity) {
    diagrams.notice = notice;
    diagrams.queue = new Promise(function (resolve) {
        window.addEventListener('load', function () {
            var script = document.createElement('script');
            script.crossOrigin = 'anonymous';
            script.integrity = integrity;
            script.src = source;
            script.onload = function () {
                var library = window.mermaid;
                if (library && typeof library.render === 'function') {
                    library.initialize(options);
                    diagrams.library = library;
                }
                resolve();
            };
            script.onerror = function () {
                resolve();
            };
            document.head.appendChild(script);
        });
    }).then(function () {
        if (diagrams.library) return;
        document.querySelectorAll('[data-on-request]').forEach(function (diagram) {
            showDiagramNotice(diagram, notice);
        });
    });
}

function drawDiagramsOf(page) {
    page.querySelectorAll('.mermaid, .entity-diagram').forEach(function (diagram) {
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
            showDiagramNotice(diagram, diagrams.notice);
            return;
        }
        diagrams.count += 1;
        var source = diagram.textContent.trim();
        return diagrams.library.render('diagram-' + diagrams.count, source).then(function (drawn) {
            diagram.innerHTML = drawn.svg;
            diagram.classList.add('drawn');
            removeDiagramSize(diagram);
        }, function (error) {
            showDiagramNotice(diagram, 'The diagram could not be drawn: ' +
                (error && error.message ? error.message : String(error)));
        });
    });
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

// The lexicon items show pages of fixed ids that no entity page has.
function isEntityItem(item) {
    var onclick = item.getAttribute('onclick');
    return onclick !== "showContent('abbreviations')" && onclick !== "showContent('glossary')";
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
