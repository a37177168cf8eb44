#!/usr/bin/python3
'''A time-stamp authority of the tests' own (RFC 3161 over HTTP, as Authenticode signers call one), on 127.0.0.1:
each POSTed time-stamp query is answered by `openssl ts -reply`, signed with the authority's throwaway key. Writes its
address (http://127.0.0.1:PORT/) to ADDRESS_FILE once it listens, and every answer it gave to FOLDER/answers.log.

usage: timestamp_authority.py FOLDER CERTIFICATE KEY ADDRESS_FILE
'''

import http.server
import os
import subprocess
import sys
import tempfile

CONFIG = '''[ tsa ]
default_tsa = nolvar_test_tsa

[ nolvar_test_tsa ]
serial = {folder}/serial
signer_cert = {certificate}
signer_key = {key}
signer_digest = sha256
default_policy = 1.3.6.1.4.1.4146.2.3
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
'''


def main(folder, certificate, key, address_file):
    config = os.path.join(folder, 'tsa.cnf')
    with open(config, 'w') as f:
        f.write(CONFIG.format(folder=folder, certificate=certificate, key=key))
    with open(os.path.join(folder, 'serial'), 'w') as f:
        f.write('01\n')
    log = open(os.path.join(folder, 'answers.log'), 'a', buffering=1)

    class Authority(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            query = self.rfile.read(int(self.headers.get('Content-Length', 0)))
            with tempfile.NamedTemporaryFile(dir=folder, suffix='.tsq') as request:
                request.write(query)
                request.flush()
                answer = subprocess.run(['openssl', 'ts', '-reply', '-config', config, '-queryfile', request.name],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            if answer.returncode != 0 or not answer.stdout:
                log.write('refused: %s\n' % answer.stderr.decode(errors='replace').strip())
                self.send_error(400)
                return
            log.write('answered %s (%d bytes)\n' % (self.headers.get('Content-Type'), len(answer.stdout)))
            self.send_response(200)
            self.send_header('Content-Type', 'application/timestamp-reply')
            self.send_header('Content-Length', str(len(answer.stdout)))
            self.end_headers()
            self.wfile.write(answer.stdout)

        def log_message(self, *_args):
            pass

    server = http.server.HTTPServer(('127.0.0.1', 0), Authority)
    with open(address_file + '.new', 'w') as f:
        f.write('http://127.0.0.1:%d/\n' % server.server_port)
    os.replace(address_file + '.new', address_file)
    server.serve_forever()


if __name__ == '__main__':
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*[os.path.abspath(a) for a in sys.argv[1:]])
