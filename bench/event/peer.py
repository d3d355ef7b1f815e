"""The Python side of the event-loop benchmark: the same work as tasks.vsk,
timers.vsk and jobs.vsk with asyncio call_soon, asyncio call_later(0) and
threading start/join. Prints the seconds taken (start-up excluded).

    python3 peer.py tasks|timers|jobs"""

import asyncio
import sys
import threading
import time

count = 0


def inc():
    global count
    count += 1


def tasks():
    loop = asyncio.new_event_loop()
    t0 = time.perf_counter()
    for _ in range(100_000):
        loop.call_soon(inc)
    loop.call_soon(loop.stop)
    loop.run_forever()
    t = time.perf_counter() - t0
    loop.close()
    assert count == 100_000
    return t


def timers():
    loop = asyncio.new_event_loop()
    t0 = time.perf_counter()
    for _ in range(10_000):
        loop.call_later(0, inc)
    loop.call_later(0, loop.stop)
    loop.run_forever()
    t = time.perf_counter() - t0
    loop.close()
    assert count == 10_000
    return t


def jobs():
    results = [0] * 1000

    def job(k, a):
        results[k] = a + 1

    t0 = time.perf_counter()
    threads = [threading.Thread(target=job, args=(k, 41)) for k in range(1000)]
    for th in threads:
        th.start()
    for th in threads:
        th.join()
    total = sum(results)
    t = time.perf_counter() - t0
    assert total == 42_000
    return t


if __name__ == "__main__":
    print(repr({"tasks": tasks, "timers": timers, "jobs": jobs}[sys.argv[1]]()))
