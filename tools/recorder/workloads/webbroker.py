"""A web application called in-process: the recorded web broker workload.

    webbroker.py REQUESTS

Generates REQUESTS raw HTTP requests of simulated visitors (page views, form
posts, JSON API calls, log-ins and log-outs) and serves each one in-process:
the request text is parsed (request line, headers, cookies, query string, form
or JSON body), routed by URL patterns to a handler, the visitor's session is
looked up or created, and the handler builds an HTML page from templates or a
JSON document; the response is assembled with its headers. Fixed seed: the
same arguments always give the same run.
"""
import hashlib
import html
import json
import random
import re
import sys
from string import Template
from urllib.parse import parse_qs, quote, unquote_plus, urlencode, urlsplit

SEED = 5150
PRODUCTS = {i: {"id": i, "name": f"Item {i:04d}", "price": round(3 + (i * 37 % 500) * 1.25, 2),
                "tags": [f"t{i % 7}", f"t{i % 11}"]} for i in range(1, 401)}
BY_TAG = {}
for _p in PRODUCTS.values():
    for _t in _p["tags"]:
        BY_TAG.setdefault(_t, []).append(_p["id"])
PAGE = Template("""<!DOCTYPE html>
<html><head><title>$title</title></head><body>
<div id="user">$user</div><h1>$title</h1>
$body
<p class="foot">Served for session $session in $elapsed steps.</p></body></html>""")
ROW = Template('<tr><td><a href="/product/$id">$name</a></td><td>$price</td><td>$tags</td></tr>')


class Request:
    def __init__(self, raw):
        head, _, body = raw.partition("\r\n\r\n")
        lines = head.split("\r\n")
        self.method, target, self.version = lines[0].split(" ")
        parts = urlsplit(target)
        self.path = parts.path
        self.query = {k: v[0] for k, v in parse_qs(parts.query).items()}
        self.headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            self.headers[name.strip().lower()] = value.strip()
        self.cookies = {}
        for item in self.headers.get("cookie", "").split(";"):
            if "=" in item:
                k, _, v = item.strip().partition("=")
                self.cookies[k] = unquote_plus(v)
        self.form, self.json = {}, None
        kind = self.headers.get("content-type", "")
        if kind.startswith("application/x-www-form-urlencoded"):
            self.form = {k: v[0] for k, v in parse_qs(body).items()}
        elif kind.startswith("application/json"):
            self.json = json.loads(body)


class Response:
    def __init__(self, status=200, body="", kind="text/html; charset=utf-8"):
        self.status, self.body, self.kind = status, body, kind
        self.headers = []

    def text(self):
        reason = {200: "OK", 302: "Found", 404: "Not Found", 400: "Bad Request"}[self.status]
        head = [f"HTTP/1.1 {self.status} {reason}", f"Content-Type: {self.kind}",
                f"Content-Length: {len(self.body.encode())}"] + self.headers
        return "\r\n".join(head) + "\r\n\r\n" + self.body


class Sessions:
    def __init__(self):
        self.store, self.counter = {}, 0

    def get(self, request, response):
        sid = request.cookies.get("sid")
        if sid not in self.store:
            self.counter += 1
            sid = hashlib.sha1(f"session-{self.counter}".encode()).hexdigest()
            self.store[sid] = {"user": None, "cart": {}, "views": [], "steps": 0}
            response.headers.append(f"Set-Cookie: sid={sid}; Path=/; HttpOnly")
        session = self.store[sid]
        session["steps"] += 1
        return sid, session


class App:
    def __init__(self):
        self.routes = []
        self.sessions = Sessions()
        self.route(r"^/$", self.home)
        self.route(r"^/product/(?P<pid>\d+)$", self.product)
        self.route(r"^/search$", self.search)
        self.route(r"^/cart/add$", self.cart_add)
        self.route(r"^/login$", self.login)
        self.route(r"^/logout$", self.logout)
        self.route(r"^/api/products$", self.api_products)
        self.route(r"^/api/cart$", self.api_cart)

    def route(self, pattern, handler):
        self.routes.append((re.compile(pattern), handler))

    def __call__(self, raw):
        request = Request(raw)
        response = Response()
        sid, session = self.sessions.get(request, response)
        for pattern, handler in self.routes:
            m = pattern.match(request.path)
            if m:
                handler(request, response, session, sid, **m.groupdict())
                break
        else:
            response.status, response.body = 404, "<h1>Not found</h1>"
        return response.text()

    def page(self, response, session, sid, title, body):
        user = html.escape(session["user"] or "guest")
        response.body = PAGE.substitute(title=html.escape(title), user=user, body=body,
                                        session=sid[:8], elapsed=session["steps"])

    def table(self, items):
        rows = [ROW.substitute(id=p["id"], name=html.escape(p["name"]), price=f"{p['price']:.2f}",
                               tags=", ".join(p["tags"])) for p in items]
        return "<table>" + "".join(rows) + "</table>"

    def home(self, request, response, session, sid):
        recent = [PRODUCTS[i] for i in session["views"][-8:]]
        self.page(response, session, sid, "Welcome", "<h2>Recently viewed</h2>" + self.table(recent))

    def product(self, request, response, session, sid, pid):
        p = PRODUCTS.get(int(pid))
        if not p:
            response.status, response.body = 404, "<h1>No such product</h1>"
            return
        session["views"].append(p["id"])
        related = [PRODUCTS[i] for i in sorted(set(BY_TAG[p["tags"][0]][:8] + BY_TAG[p["tags"][1]][:8]))
                   if i != p["id"]][:12]
        self.page(response, session, sid, p["name"],
                  f"<p>Price {p['price']:.2f}</p><h2>Related</h2>" + self.table(related))

    def search(self, request, response, session, sid):
        term = request.query.get("q", "")
        page = int(request.query.get("page", "1"))
        hits = [p for p in PRODUCTS.values() if term in p["name"] or term in p["tags"]]
        shown = hits[(page - 1) * 20: page * 20]
        nav = " ".join(f'<a href="/search?{urlencode({"q": term, "page": n})}">{n}</a>'
                       for n in range(1, len(hits) // 20 + 2))
        self.page(response, session, sid, f"Search: {term}",
                  f"<p>{len(hits)} results</p>" + self.table(shown) + f"<nav>{nav}</nav>")

    def cart_add(self, request, response, session, sid):
        pid, qty = int(request.form.get("product", "0")), int(request.form.get("qty", "1"))
        if pid not in PRODUCTS:
            response.status, response.body = 400, "<h1>Bad product</h1>"
            return
        session["cart"][pid] = session["cart"].get(pid, 0) + qty
        response.status = 302
        response.headers.append(f"Location: /product/{pid}")

    def login(self, request, response, session, sid):
        session["user"] = request.form.get("user", "").strip()[:32] or None
        response.status = 302
        response.headers.append("Location: /")

    def logout(self, request, response, session, sid):
        self.sessions.store.pop(sid, None)
        response.status = 302
        response.headers.append("Set-Cookie: sid=; Path=/; Max-Age=0")
        response.headers.append("Location: /")

    def api_products(self, request, response, session, sid):
        tag = request.query.get("tag")
        items = [PRODUCTS[i] for i in BY_TAG.get(tag, [])[:30]] if tag else list(PRODUCTS.values())[:30]
        response.kind = "application/json"
        response.body = json.dumps({"count": len(items), "items": items}, sort_keys=True)

    def api_cart(self, request, response, session, sid):
        if request.method == "POST" and request.json:
            for entry in request.json.get("items", []):
                pid = int(entry.get("product", 0))
                if pid in PRODUCTS:
                    session["cart"][pid] = session["cart"].get(pid, 0) + int(entry.get("qty", 1))
        lines = [{"product": PRODUCTS[pid], "qty": qty,
                  "amount": round(PRODUCTS[pid]["price"] * qty, 2)}
                 for pid, qty in sorted(session["cart"].items())]
        response.kind = "application/json"
        response.body = json.dumps({"user": session["user"], "lines": lines,
                                    "total": round(sum(l["amount"] for l in lines), 2)}, indent=1)


def make_request(rng, visitor, cookies):
    cookie = f"sid={cookies[visitor]}" if cookies.get(visitor) else ""
    headers = [f"Host: shop.test", f"User-Agent: Visitor/{visitor} (generated)",
               "Accept: text/html,application/json;q=0.9", "Accept-Language: en-GB,en;q=0.8"]
    if cookie:
        headers.append(f"Cookie: {cookie}; theme=dark; consent=yes")
    r = rng.random()
    body = ""
    if r < 0.30:
        target = f"/product/{rng.randint(1, 420)}"
        method = "GET"
    elif r < 0.45:
        target = "/search?" + urlencode({"q": rng.choice(["Item 01", "t3", "t5", "Item 2", "t10"]),
                                         "page": rng.randint(1, 3)})
        method = "GET"
    elif r < 0.55:
        target, method = "/", "GET"
    elif r < 0.68:
        target, method = "/cart/add", "POST"
        body = urlencode({"product": rng.randint(1, 400), "qty": rng.randint(1, 3)})
        headers.append("Content-Type: application/x-www-form-urlencoded")
    elif r < 0.74:
        target, method = "/login", "POST"
        body = urlencode({"user": f"visitor {visitor}", "password": quote("p@ss" + str(visitor))})
        headers.append("Content-Type: application/x-www-form-urlencoded")
    elif r < 0.77:
        target, method = "/logout", "GET"
    elif r < 0.88:
        target, method = f"/api/products?tag=t{rng.randint(0, 10)}", "GET"
    else:
        target, method = "/api/cart", "POST"
        body = json.dumps({"items": [{"product": rng.randint(1, 400), "qty": rng.randint(1, 4)}
                                     for _ in range(rng.randint(1, 4))]})
        headers.append("Content-Type: application/json")
    if body:
        headers.append(f"Content-Length: {len(body)}")
    return f"{method} {target} HTTP/1.1\r\n" + "\r\n".join(headers) + "\r\n\r\n" + body


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: webbroker.py REQUESTS")
    rng = random.Random(SEED)
    app = App()
    cookies, served, statuses = {}, 0, {}
    for _ in range(int(sys.argv[1])):
        visitor = rng.randint(1, 120)
        answer = app(make_request(rng, visitor, cookies))
        status = answer.split(" ", 2)[1]
        statuses[status] = statuses.get(status, 0) + 1
        m = re.search(r"Set-Cookie: sid=([0-9a-f]*);", answer)
        if m:
            cookies[visitor] = m.group(1)
        served += 1
    print(f"{served} requests, statuses {sorted(statuses.items())}, "
          f"{len(app.sessions.store)} sessions")


if __name__ == "__main__":
    main()
