"""An RFC 3161 time stamp server on the loopback for the signing check: `openssl ts -reply` behind
a small HTTP server, in a thread of the check. It answers one request at a time, and stops when
the check ends it or after LIFETIME_S, whichever comes first."""
import http.server
import os
import subprocess
import tempfile
import threading

LIFETIME_S = 600
REQUEST_TIMEOUT_S = 30

CONFIG = """[ tsa ]
default_tsa = loopback
[ loopback ]
crypto_device = builtin
serial = {serial}
signer_cert = {cert}
signer_key = {key}
certs = {chain}
signer_digest = sha256
default_policy = 1.3.6.1.4.1.55555.1
other_policies = 1.3.6.1.4.1.55555.2
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


class TimestampServer:
    """Serves time stamps signed by CERT with KEY, the certificates of CHAIN added to each."""

    def __init__(self, folder, cert, key, chain):
        self.config = os.path.join(folder, "tsa.cnf")
        serial = os.path.join(folder, "tsa-serial")
        with open(serial, "w") as f:
            f.write("01\n")
        with open(self.config, "w") as f:
            f.write(CONFIG.format(serial=serial, cert=cert, key=key, chain=chain))
        self.requests = 0
        self.failures = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            timeout = REQUEST_TIMEOUT_S

            def do_POST(self):
                query = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                reply, said = server.reply(query)
                server.requests += 1
                if reply is None:
                    server.failures.append(said)
                    self.send_error(500)
                    return
                self.send_response(200)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

            def log_message(self, *args):
                pass

        self.http = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.http.server_address[1]}/"
        self.thread = threading.Thread(target=self.http.serve_forever, daemon=True)
        self.deadline = threading.Timer(LIFETIME_S, self.http.shutdown)
        self.deadline.daemon = True

    def reply(self, query):
        with tempfile.TemporaryDirectory() as work:
            query_file, reply_file = os.path.join(work, "query"), os.path.join(work, "reply")
            with open(query_file, "wb") as f:
                f.write(query)
            try:
                result = subprocess.run(["openssl", "ts", "-reply", "-config", self.config, "-queryfile", query_file,
                                         "-out", reply_file], capture_output=True, text=True,
                                        timeout=REQUEST_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                return None, "openssl ts -reply gave no answer"
            if result.returncode != 0 or not os.path.isfile(reply_file):
                return None, result.stderr
            with open(reply_file, "rb") as f:
                return f.read(), ""

    def __enter__(self):
        self.thread.start()
        self.deadline.start()
        return self

    def __exit__(self, *exc):
        self.deadline.cancel()
        self.http.shutdown()
        self.http.server_close()
        self.thread.join(timeout=REQUEST_TIMEOUT_S)
