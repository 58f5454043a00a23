"""The web site served on a free port of 127.0.0.1 by a thread, with the content types a
browser needs to run it: WebAssembly only instantiates from a response of application/wasm."""

import functools
import http.server
import threading

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".mjs": "text/javascript",
         ".html": "text/html", ".png": "image/png", ".ico": "image/x-icon",
         ".webmanifest": "application/manifest+json"}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def log_message(self, format, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    # A connection the browser keeps open must not hold up the end of the test.
    daemon_threads = True
    block_on_close = False


class SiteServer:
    def __init__(self, root):
        handler = functools.partial(Handler, directory=root)
        self.server = Server(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.server.server_port}/"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(10)
