"""Generates the hotel reservations workload for the sqlite3 shell.

    reservations_gen.py OUT_DIR DAYS

Writes OUT_DIR/hotel.sql (schema and the starting data of the database) and
OUT_DIR/workload.sql (the recorded part: DAYS business days of new clients,
bookings with availability checks, cancellations, check-in, room and extra
charges, check-out with payments, and weekly reports). Fixed seed: the same
arguments always give the same files.
"""
import datetime
import random
import sys

SEED = 20240311
FIRST = ["Anna", "Bruno", "Clara", "David", "Elena", "Felix", "Greta", "Hugo", "Ines", "Jonas",
         "Karla", "Luis", "Marta", "Nils", "Olga", "Paul", "Rosa", "Sven", "Tina", "Viktor"]
LAST = ["Albers", "Brandt", "Costa", "Dietrich", "Engel", "Fischer", "Garcia", "Hansen",
        "Ibsen", "Jansen", "Keller", "Lorenz", "Moreau", "Novak", "Olsen", "Peters", "Quinn",
        "Romero", "Schulz", "Torres", "Ulrich", "Vogel", "Weber", "Young", "Zimmer"]
CITIES = ["Lisbon", "Hamburg", "Lyon", "Turin", "Gdansk", "Porto", "Leeds", "Ghent", "Graz",
          "Aarhus", "Bilbao", "Split"]
ROOM_TYPES = [("Single", 1, 79.0), ("Double", 2, 109.0), ("Twin", 2, 105.0),
              ("Family", 4, 159.0), ("Junior Suite", 2, 189.0), ("Suite", 3, 249.0),
              ("Accessible", 2, 109.0), ("Penthouse", 4, 490.0)]
EXTRAS = [("minibar", 4.0, 38.0), ("restaurant", 18.0, 140.0), ("spa", 35.0, 120.0),
          ("laundry", 6.0, 30.0), ("parking", 12.0, 12.0), ("phone", 1.0, 9.0)]
METHODS = ["card", "cash", "transfer", "voucher"]
START = datetime.date(2024, 3, 1)


def q(text):
    return "'" + text.replace("'", "''") + "'"


def client_row(rng, n):
    first, last = rng.choice(FIRST), rng.choice(LAST)
    email = f"{first.lower()}.{last.lower()}{n}@example.org"
    phone = "+%d %03d %04d" % (rng.randint(30, 49), rng.randint(100, 999), rng.randint(0, 9999))
    return first, last, email, phone, rng.choice(CITIES)


def write_schema(out, rng, rooms, clients, history):
    out.write("PRAGMA journal_mode=MEMORY;\nPRAGMA synchronous=OFF;\nBEGIN;\n")
    out.write("""CREATE TABLE room_types(id INTEGER PRIMARY KEY, name TEXT, capacity INT, rate REAL);
CREATE TABLE rooms(id INTEGER PRIMARY KEY, number TEXT UNIQUE, type_id INT REFERENCES room_types,
                   floor INT, view TEXT);
CREATE TABLE clients(id INTEGER PRIMARY KEY, first TEXT, last TEXT, email TEXT UNIQUE, phone TEXT,
                     city TEXT, created TEXT, vip INT DEFAULT 0);
CREATE TABLE bookings(id INTEGER PRIMARY KEY, client_id INT REFERENCES clients,
                      room_id INT REFERENCES rooms, arrive TEXT, depart TEXT, guests INT,
                      status TEXT, created TEXT, note TEXT);
CREATE INDEX bookings_room ON bookings(room_id, arrive, depart);
CREATE INDEX bookings_client ON bookings(client_id);
CREATE INDEX bookings_status ON bookings(status, arrive);
CREATE TABLE charges(id INTEGER PRIMARY KEY, booking_id INT REFERENCES bookings, kind TEXT,
                     amount REAL, posted TEXT);
CREATE INDEX charges_booking ON charges(booking_id);
CREATE TABLE payments(id INTEGER PRIMARY KEY, booking_id INT REFERENCES bookings, method TEXT,
                      amount REAL, paid TEXT);
CREATE INDEX payments_booking ON payments(booking_id);
""")
    for i, (name, cap, rate) in enumerate(ROOM_TYPES, 1):
        out.write(f"INSERT INTO room_types VALUES({i},{q(name)},{cap},{rate});\n")
    for r in range(1, rooms + 1):
        floor = 1 + (r - 1) // 40
        out.write(f"INSERT INTO rooms VALUES({r},'{floor}{(r - 1) % 40 + 1:02d}',"
                  f"{rng.randint(1, len(ROOM_TYPES))},{floor},"
                  f"{q(rng.choice(['city', 'garden', 'sea', 'court']))});\n")
    for c in range(1, clients + 1):
        first, last, email, phone, city = client_row(rng, c)
        created = START - datetime.timedelta(days=rng.randint(30, 900))
        out.write(f"INSERT INTO clients(first,last,email,phone,city,created,vip) VALUES("
                  f"{q(first)},{q(last)},{q(email)},{q(phone)},{q(city)},'{created}',"
                  f"{1 if rng.random() < 0.05 else 0});\n")
    for b in range(1, history + 1):
        arrive = START - datetime.timedelta(days=rng.randint(2, 400))
        depart = arrive + datetime.timedelta(days=rng.randint(1, 9))
        out.write(f"INSERT INTO bookings(client_id,room_id,arrive,depart,guests,status,created) "
                  f"VALUES({rng.randint(1, clients)},{rng.randint(1, rooms)},'{arrive}','{depart}',"
                  f"{rng.randint(1, 3)},'out','{arrive - datetime.timedelta(days=20)}');\n")
        for _ in range(rng.randint(1, 4)):
            kind, lo, hi = rng.choice(EXTRAS)
            out.write(f"INSERT INTO charges(booking_id,kind,amount,posted) VALUES({b},{q(kind)},"
                      f"{rng.uniform(lo, hi):.2f},'{depart}');\n")
        out.write(f"INSERT INTO payments(booking_id,method,amount,paid) SELECT {b},"
                  f"{q(rng.choice(METHODS))},SUM(amount),'{depart}' FROM charges "
                  f"WHERE booking_id={b};\n")
    out.write("COMMIT;\n")


def write_reports(out, day):
    week_ago = day - datetime.timedelta(days=7)
    out.write(f"""SELECT t.name, COUNT(b.id) AS occupied, COUNT(DISTINCT r.id) AS rooms
  FROM room_types t JOIN rooms r ON r.type_id = t.id
  LEFT JOIN bookings b ON b.room_id = r.id AND b.status = 'in'
  GROUP BY t.id ORDER BY t.id;
SELECT kind, COUNT(*), ROUND(SUM(amount), 2) FROM charges
  WHERE posted > '{week_ago}' AND posted <= '{day}' GROUP BY kind ORDER BY 3 DESC;
SELECT c.last || ', ' || c.first AS client, c.city, ROUND(SUM(p.amount), 2) AS spent
  FROM clients c JOIN bookings b ON b.client_id = c.id JOIN payments p ON p.booking_id = b.id
  GROUP BY c.id ORDER BY spent DESC LIMIT 15;
SELECT b.id, c.email, ROUND(IFNULL((SELECT SUM(amount) FROM charges WHERE booking_id = b.id), 0)
       - IFNULL((SELECT SUM(amount) FROM payments WHERE booking_id = b.id), 0), 2) AS balance
  FROM bookings b JOIN clients c ON c.id = b.client_id
  WHERE b.status = 'in' ORDER BY balance DESC LIMIT 20;
SELECT substr(arrive, 1, 7) AS month, COUNT(*), AVG(julianday(depart) - julianday(arrive))
  FROM bookings WHERE status != 'cancelled' GROUP BY month ORDER BY month;
""")


def write_workload(out, rng, days, rooms, clients):
    out.write(".headers on\n.mode list\nPRAGMA synchronous=OFF;\n")
    next_client = clients + 1
    for d in range(days):
        day = START + datetime.timedelta(days=d)
        out.write(f"-- business day {day}\nBEGIN;\n")
        for _ in range(rng.randint(3, 8)):
            first, last, email, phone, city = client_row(rng, next_client)
            out.write(f"INSERT INTO clients(first,last,email,phone,city,created) VALUES("
                      f"{q(first)},{q(last)},{q(email)},{q(phone)},{q(city)},'{day}');\n")
            next_client += 1
        for _ in range(rng.randint(25, 45)):
            client = rng.randint(1, next_client - 1)
            arrive = day + datetime.timedelta(days=rng.randint(0, 30))
            depart = arrive + datetime.timedelta(days=rng.randint(1, 8))
            guests = rng.randint(1, 4)
            kind = rng.randint(1, len(ROOM_TYPES))
            out.write(f"""SELECT COUNT(*) AS free_rooms FROM rooms r
  WHERE r.type_id = {kind} AND NOT EXISTS (SELECT 1 FROM bookings b WHERE b.room_id = r.id
  AND b.status IN ('booked', 'in') AND b.arrive < '{depart}' AND b.depart > '{arrive}');
INSERT INTO bookings(client_id,room_id,arrive,depart,guests,status,created,note)
  SELECT {client}, r.id, '{arrive}', '{depart}', {guests}, 'booked', '{day}',
         {q(rng.choice(['', 'late arrival', 'quiet room', 'extra bed', 'anniversary']))}
  FROM rooms r JOIN room_types t ON t.id = r.type_id
  WHERE t.id = {kind} AND t.capacity >= {min(guests, 2)} AND NOT EXISTS (SELECT 1 FROM bookings b
  WHERE b.room_id = r.id AND b.status IN ('booked', 'in')
  AND b.arrive < '{depart}' AND b.depart > '{arrive}')
  ORDER BY r.floor, r.number LIMIT 1;
""")
        for _ in range(rng.randint(2, 6)):
            out.write(f"UPDATE bookings SET status = 'cancelled' WHERE id = (SELECT id FROM bookings "
                      f"WHERE status = 'booked' AND client_id % 17 = {rng.randint(0, 16)} "
                      f"AND arrive > '{day}' ORDER BY id LIMIT 1);\n")
        out.write(f"""SELECT b.id, c.last, c.first, r.number, b.guests FROM bookings b
  JOIN clients c ON c.id = b.client_id JOIN rooms r ON r.id = b.room_id
  WHERE b.status = 'booked' AND b.arrive = '{day}' ORDER BY r.number;
UPDATE bookings SET status = 'in' WHERE status = 'booked' AND arrive = '{day}';
INSERT INTO charges(booking_id,kind,amount,posted)
  SELECT b.id, 'room', t.rate * (CASE WHEN b.guests > t.capacity THEN 1.2 ELSE 1.0 END), '{day}'
  FROM bookings b JOIN rooms r ON r.id = b.room_id JOIN room_types t ON t.id = r.type_id
  WHERE b.status = 'in';
""")
        for kind, lo, hi in EXTRAS:
            out.write(f"INSERT INTO charges(booking_id,kind,amount,posted) SELECT id, {q(kind)}, "
                      f"ROUND({lo} + (id * {rng.randint(3, 97)} % 100) * {(hi - lo) / 100:.4f}, 2), "
                      f"'{day}' FROM bookings WHERE status = 'in' AND id % {rng.randint(3, 9)} = "
                      f"{rng.randint(0, 2)};\n")
        method = rng.choice(METHODS)
        out.write(f"""SELECT b.id, c.last, ROUND(SUM(ch.amount), 2) AS total FROM bookings b
  JOIN clients c ON c.id = b.client_id JOIN charges ch ON ch.booking_id = b.id
  WHERE b.status = 'in' AND b.depart = '{day}' GROUP BY b.id ORDER BY b.id;
INSERT INTO payments(booking_id,method,amount,paid)
  SELECT b.id, '{method}', ROUND(IFNULL((SELECT SUM(amount) FROM charges WHERE booking_id = b.id), 0)
         - IFNULL((SELECT SUM(amount) FROM payments WHERE booking_id = b.id), 0), 2), '{day}'
  FROM bookings b WHERE b.status = 'in' AND b.depart = '{day}';
UPDATE bookings SET status = 'out' WHERE status = 'in' AND depart = '{day}';
UPDATE clients SET vip = 1 WHERE vip = 0 AND id IN (SELECT client_id FROM bookings
  WHERE status = 'out' GROUP BY client_id HAVING COUNT(*) >= 4);
COMMIT;
""")
        if d % 7 == 6:
            write_reports(out, day)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: reservations_gen.py OUT_DIR DAYS")
    out_dir, days = sys.argv[1], int(sys.argv[2])
    rng = random.Random(SEED)
    rooms, clients = 320, 2500
    with open(f"{out_dir}/hotel.sql", "w") as out:
        write_schema(out, rng, rooms, clients, history=4000)
    with open(f"{out_dir}/workload.sql", "w") as out:
        write_workload(out, rng, days, rooms, clients)


if __name__ == "__main__":
    main()
