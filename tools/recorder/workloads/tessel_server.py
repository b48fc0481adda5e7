"""Server side of the shop web application: the recorded database workload.

    tessel_server.py REQUESTS

Creates the shop database (customers, products, stock, orders) in memory with
the sqlite3 module, then serves REQUESTS generated calls of the web front end:
customer look-ups, product searches, order lists, invoices, sales reports and
order transactions that check stock, write the order and its lines and update
stock, or roll back. Every statement is built by hand as SQL text, and every
result is fetched into a list of rows and turned into a data set of records.
Fixed seed: the same arguments always give the same run.
"""
import random
import sqlite3
import sys

SEED = 77031
CITIES = ["Ashford", "Bergen", "Coimbra", "Dresden", "Eindhoven", "Florence", "Gothenburg",
          "Heidelberg", "Innsbruck", "Jena", "Krakow", "Leuven"]
NAMES = ["Abel", "Berger", "Carvalho", "Dumont", "Eriksen", "Fontaine", "Gallo", "Horvat",
         "Iversen", "Jovanovic", "Kowalski", "Lindqvist", "Marino", "Nieminen", "Oliveira"]
ADJECTIVES = ["compact", "deluxe", "eco", "heavy", "light", "mini", "pro", "smart", "ultra"]
NOUNS = ["blender", "cable", "drill", "fan", "heater", "kettle", "lamp", "mixer", "router",
         "scanner", "speaker", "toaster"]


def sql_text(value):
    """A value as an SQL literal."""
    if value is None:
        return "NULL"
    if isinstance(value, (int, float)):
        return repr(value)
    return "'" + str(value).replace("'", "''") + "'"


class DataSet:
    """Rows of a query with their column names, as the front end receives them."""

    def __init__(self, cursor, rows):
        self.columns = [d[0] for d in cursor.description] if cursor.description else []
        self.records = [dict(zip(self.columns, row)) for row in rows]

    def __len__(self):
        return len(self.records)


class Server:
    def __init__(self, rng):
        self.rng = rng
        self.db = sqlite3.connect(":memory:", isolation_level=None)
        self.db.execute("PRAGMA foreign_keys = ON")
        self.next_order = 1

    def query(self, sql):
        cur = self.db.execute(sql)
        return DataSet(cur, cur.fetchall())

    def execute(self, sql):
        return self.db.execute(sql).rowcount

    def create(self, customers, products):
        rng = self.rng
        for ddl in (
            "CREATE TABLE customer(id INTEGER PRIMARY KEY, name TEXT NOT NULL, city TEXT, "
            "email TEXT, credit REAL, since TEXT)",
            "CREATE TABLE product(id INTEGER PRIMARY KEY, name TEXT, category TEXT, price REAL, "
            "description TEXT)",
            "CREATE TABLE stock(product_id INTEGER PRIMARY KEY REFERENCES product, quantity INT)",
            "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INT REFERENCES customer, "
            "placed TEXT, status TEXT, total REAL)",
            "CREATE TABLE order_line(order_id INT REFERENCES orders, line INT, product_id INT "
            "REFERENCES product, quantity INT, price REAL, PRIMARY KEY(order_id, line))",
            "CREATE INDEX orders_customer ON orders(customer_id)",
            "CREATE INDEX product_category ON product(category)",
        ):
            self.execute(ddl)
        self.execute("BEGIN")
        for c in range(1, customers + 1):
            name = f"{rng.choice(NAMES)} {rng.choice(NAMES)}"
            self.execute("INSERT INTO customer VALUES(" + ", ".join(sql_text(v) for v in (
                c, name, rng.choice(CITIES), name.lower().replace(" ", ".") + f"{c}@mail.test",
                round(rng.uniform(100, 20000), 2), f"20{rng.randint(10, 23)}-0{rng.randint(1, 9)}-1"
            )) + ")")
        for p in range(1, products + 1):
            noun = rng.choice(NOUNS)
            name = f"{rng.choice(ADJECTIVES)} {noun} {rng.randint(100, 999)}"
            description = " ".join(rng.choice(ADJECTIVES + NOUNS) for _ in range(rng.randint(8, 30)))
            self.execute(f"INSERT INTO product VALUES({p}, {sql_text(name)}, {sql_text(noun)}, "
                         f"{round(rng.uniform(3, 900), 2)}, {sql_text(description)})")
            self.execute(f"INSERT INTO stock VALUES({p}, {rng.randint(0, 400)})")
        self.execute("COMMIT")

    # ---- the calls of the front end

    def customer(self, cid):
        ds = self.query(f"SELECT id, name, city, email, credit FROM customer WHERE id = {cid}")
        orders = self.query("SELECT id, placed, status, total FROM orders WHERE customer_id = "
                            f"{cid} ORDER BY id DESC LIMIT 10")
        return len(ds) + len(orders)

    def search(self, term, category):
        sql = ("SELECT p.id, p.name, p.price, s.quantity FROM product p JOIN stock s ON "
               f"s.product_id = p.id WHERE p.description LIKE {sql_text('%' + term + '%')}")
        if category:
            sql += f" AND p.category = {sql_text(category)}"
        sql += " ORDER BY p.price LIMIT 40"
        return len(self.query(sql))

    def place_order(self, cid, lines, day):
        self.execute("BEGIN")
        oid = self.next_order
        total = 0.0
        for n, (pid, qty) in enumerate(lines, 1):
            ds = self.query(f"SELECT p.price, s.quantity FROM product p JOIN stock s ON "
                            f"s.product_id = p.id WHERE p.id = {pid}")
            if not ds.records or ds.records[0]["quantity"] < qty:
                self.execute("ROLLBACK")
                return 0
            price = ds.records[0]["price"]
            if n == 1:
                self.execute(f"INSERT INTO orders VALUES({oid}, {cid}, {sql_text(day)}, 'open', 0)")
            self.execute(f"INSERT INTO order_line VALUES({oid}, {n}, {pid}, {qty}, {price})")
            self.execute(f"UPDATE stock SET quantity = quantity - {qty} WHERE product_id = {pid}")
            total += price * qty
        self.execute(f"UPDATE orders SET total = {round(total, 2)} WHERE id = {oid}")
        self.execute(f"UPDATE customer SET credit = credit - {round(total, 2)} WHERE id = {cid}")
        self.execute("COMMIT")
        self.next_order += 1
        return 1

    def invoice(self, oid):
        head = self.query("SELECT o.id, o.placed, o.total, c.name, c.city FROM orders o JOIN "
                          f"customer c ON c.id = o.customer_id WHERE o.id = {oid}")
        lines = self.query("SELECT l.line, p.name, l.quantity, l.price, l.quantity * l.price AS "
                           "amount FROM order_line l JOIN product p ON p.id = l.product_id WHERE "
                           f"l.order_id = {oid} ORDER BY l.line")
        text = [f"{r['line']:>3} {r['name']:<24} {r['quantity']:>4} x {r['price']:>8.2f} = "
                f"{r['amount']:>9.2f}" for r in lines.records]
        return len(head) + len("\n".join(text))

    def ship(self, oid):
        return self.execute(f"UPDATE orders SET status = 'shipped' WHERE id = {oid} AND "
                            "status = 'open'")

    def report(self, month):
        ds = self.query("SELECT p.category, COUNT(DISTINCT o.id) AS orders, SUM(l.quantity) AS "
                        "units, ROUND(SUM(l.quantity * l.price), 2) AS revenue FROM orders o JOIN "
                        "order_line l ON l.order_id = o.id JOIN product p ON p.id = l.product_id "
                        f"WHERE o.placed LIKE {sql_text(month + '%')} GROUP BY p.category "
                        "ORDER BY revenue DESC")
        low = self.query("SELECT p.id, p.name, s.quantity FROM stock s JOIN product p ON p.id = "
                         "s.product_id WHERE s.quantity < 20 ORDER BY s.quantity, p.id")
        for r in low.records[:25]:
            self.execute(f"UPDATE stock SET quantity = quantity + 150 WHERE product_id = {r['id']}")
        return len(ds) + len(low)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: tessel_server.py REQUESTS")
    requests = int(sys.argv[1])
    rng = random.Random(SEED)
    server = Server(rng)
    customers, products = 1500, 1200
    server.create(customers, products)
    served = placed = 0
    for n in range(requests):
        day = f"2024-{1 + n * 12 // requests:02d}-{1 + n % 28:02d}"
        kind = rng.random()
        if kind < 0.30:
            lines = [(rng.randint(1, products), rng.randint(1, 6)) for _ in range(rng.randint(1, 7))]
            placed += server.place_order(rng.randint(1, customers), lines, day)
        elif kind < 0.50:
            server.customer(rng.randint(1, customers))
        elif kind < 0.70:
            server.search(rng.choice(ADJECTIVES + NOUNS), rng.choice(NOUNS + [None] * 4))
        elif kind < 0.85 and server.next_order > 1:
            server.invoice(rng.randint(1, server.next_order - 1))
        elif kind < 0.97 and server.next_order > 1:
            server.ship(rng.randint(1, server.next_order - 1))
        else:
            server.report(day[:7])
        served += 1
    print(f"{served} requests, {placed} orders placed")


if __name__ == "__main__":
    main()
