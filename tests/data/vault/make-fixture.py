#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Writes fixture.quorvantelvault: a vault file made outside the program, from
# the documented format alone (python3-cryptography), so the reader is
# checked against a second writer. Password: "contraseña de prueba", NFC.
# Re-running it gives a different file (fresh salt, key and nonces); the
# test only needs the password and the element list below.
import base64, json, os, unicodedata
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC
from cryptography.hazmat.primitives import hashes

PREFIX = b"QuorvantelVault/"
ITERATIONS = 1000
password = unicodedata.normalize("NFC", "contraseña de prueba").encode()

def context(label, salt):
    return PREFIX + b"1/" + label + b"/" + str(ITERATIONS).encode() + b"/" + salt

def seal(key, data, aad):
    nonce = os.urandom(12)
    return nonce + AESGCM(key).encrypt(nonce, data, aad)

items = [{
    "kind": "login", "id": "0f8fad5b-d9cb-469f-a165-70867728950e", "title": "Banco \u00d1",
    "notes": "línea 1\nlínea 2", "updated": 787000000.123456, "agentAccess": True,
    "fields": [
        {"id": "7C9E6679-7425-40DE-944B-E07FC1F90AE7", "label": "Usuario o correo", "value": "ana", "secret": False},
        {"id": "16FD2706-8BAF-433B-82EB-8C7FADA847DA", "label": "Contraseña", "value": "s3cr3t\u00e9", "secret": True},
    ],
}, {
    "id": "886313E1-3B8A-5372-9B90-0C9AEE199E5D", "kind": "note", "title": "", "fields": [], "notes": "",
    "updated": -10.5, "agentAccess": None, "extra": "ignored",
}]
salt = os.urandom(32)
vault_key = os.urandom(32)
password_key = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=salt, iterations=ITERATIONS).derive(password)
record = {
    "wrappedKey": base64.b64encode(seal(password_key, vault_key, context(b"key", salt))).decode(),
    "items": base64.b64encode(seal(vault_key, json.dumps(items, ensure_ascii=False).encode(), context(b"items", salt))).decode(),
    "iterations": ITERATIONS, "salt": base64.b64encode(salt).decode(), "version": 1,
}
with open(os.path.join(os.path.dirname(__file__), "fixture.quorvantelvault"), "w") as f:
    json.dump(record, f, separators=(",", ":"))
