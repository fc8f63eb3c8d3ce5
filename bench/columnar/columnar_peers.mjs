// DuckDB (@duckdb/node-api, all cores) and Polars (nodejs-polars) on the
// same data as our benchmarks, each operation timed inside one fresh
// process (its start and the data's generation left out), as our
// benchmarks time theirs:
//
//   node columnar_peers.mjs csv FILE PEER     read the whole file into a table
//                                             (PEER duckdb or polars)
//   node columnar_peers.mjs pivot ROWS KEYS   group ROWS records by the first KEYS
//                                             of pivot_bench's five keys: count,
//                                             mean, sum, sd and median of x
//   node columnar_peers.mjs filter ROWS       filter_bench's mask: years, months,
//                                             days, categories, x >= 60
//
// Prints one line a peer: "peer operation WALL cpu CPU result", in ms: the
// minimum wall time and the minimum process CPU time (every thread) of the
// runs. run_columnar_bench.sh
// installs the two packages into a scratch folder and runs this from there
// (NODE_PATH names its node_modules).
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(path.join(process.env.NODE_PATH || process.cwd(), 'x.js'));
const { DuckDBInstance } = require('@duckdb/node-api');
const pl = require('nodejs-polars');

const [mode, a, b] = process.argv.slice(2);
const now = () => Number(process.hrtime.bigint()) / 1e6;
// The process's CPU time so far, every thread, in ms.
const cpuNow = () => {
    const used = process.cpuUsage();
    return (used.user + used.system) / 1e3;
};
// The minimum wall and CPU time of runs of an operation.
class Best {
    wall = Infinity;
    cpu = Infinity;
    async time(operation) {
        const start = now(), cpuStart = cpuNow();
        const result = await operation();
        this.wall = Math.min(this.wall, now() - start);
        this.cpu = Math.min(this.cpu, cpuNow() - cpuStart);
        return result;
    }
    toString() {
        return `${this.wall.toFixed(1)} cpu ${this.cpu.toFixed(1)}`;
    }
}

async function duck() {
    const instance = await DuckDBInstance.create(':memory:');
    return instance.connect();
}


const LEVELS = [5, 4, 10, 8, 6];
const MULTIPLIERS = [2654435761n, 2246822519n, 3266489917n, 668265263n, 374761393n];
const KEY_NAMES = ['a', 'b', 'c', 'd', 'e'];

// pivot_bench's keys: k levels from the high bits of (i x a) mod 2^32.
function pivotColumns(n, keys) {
    const columns = {};
    for (let k = 0; k < keys; ++k) {
        const out = new Int32Array(n);
        const m = MULTIPLIERS[k], levels = BigInt(LEVELS[k]);
        // (i x a) mod 2^32 step by step, exact in doubles: a < 2^32.
        const am = Number(m);
        let r = 0;
        for (let i = 0; i < n; ++i) {
            out[i] = Math.floor((r * LEVELS[k]) / 4294967296);
            r = (r + am) % 4294967296;
        }
        void levels;
        columns[KEY_NAMES[k]] = out;
    }
    const x = new Float64Array(n);
    for (let i = 0; i < n; ++i)
        x[i] = ((i * 7919) % 1000) / 10;
    columns.x = x;
    return columns;
}

async function pivot(n, keys) {
    const names = KEY_NAMES.slice(0, keys);
    const by = names.join(', ');
    const con = await duck();
    const exprs = names.map((name, k) =>
        `CAST(((i * ${MULTIPLIERS[k]}) % 4294967296 * ${LEVELS[k]}) >> 32 AS INTEGER) AS ${name}`);
    await con.run(`CREATE TABLE t AS SELECT ${exprs.join(', ')}, ((i * 7919) % 1000) / 10.0 AS x FROM range(${n}) r(i)`);
    let best = new Best(), groups = 0;
    for (let r = 0; r < 3; ++r) {
        const reader = await best.time(() => con.runAndReadAll(
            `SELECT ${by}, count(*), avg(x), sum(x), stddev_samp(x), median(x) FROM t GROUP BY ${by}`));
        groups = reader.getRows().length;
    }
    console.log(`duckdb pivot${keys} ${best} ${groups}`);
    const df = pl.DataFrame(pivotColumns(n, keys));
    best = new Best();
    for (let r = 0; r < 3; ++r) {
        const out = await best.time(async () => df.groupBy(names).agg(pl.col('x').count().alias('n'),
                                                              pl.col('x').mean().alias('mean'),
                                                              pl.col('x').sum().alias('sum'),
                                                              pl.col('x').std().alias('sd'),
                                                              pl.col('x').median().alias('median')));
        groups = out.height;
    }
    console.log(`polars pivot${keys} ${best} ${groups}`);
}
// filter_bench's records: seconds since 2001 (every 97th missing), a code
// 0-6, x in tenths (every 101st missing). The dates are a plain TIMESTAMP,
// as a user's date column is: to_timestamp() makes a TIMESTAMP WITH TIME
// ZONE, whose year(), month() and day() go through ICU's calendar and cost
// DuckDB some six times as much.
const UNIX_TO_ABSOLUTE = 978307200;
async function filter(n) {
    const con = await duck();
    await con.run(`CREATE TABLE t AS SELECT
        CASE WHEN i % 97 = 0 THEN NULL ELSE TIMESTAMP '1970-01-01 00:00:00' + to_microseconds(CAST(round((${UNIX_TO_ABSOLUTE} - 3e8 + CAST((i * 2654435761) % 4294967296 AS DOUBLE) * 0.25) * 1e6) AS BIGINT)) END AS t,
        CAST((i * 40503) % 7 AS DOUBLE) AS c,
        CASE WHEN i % 101 = 0 THEN NULL ELSE CAST((i * 7919) % 1000 AS DOUBLE) / 10 END AS x
        FROM range(${n}) r(i)`);
    const where = `year(t) IN (2005, 2006, 2010) AND month(t) IN (3, 4, 5, 12)
        AND day(t) IN (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20) AND c IN (1, 3, 4) AND x >= 60`;
    const best = new Best();
    let kept = 0;
    for (let r = 0; r < 3; ++r) {
        const reader = await best.time(() => con.runAndReadAll(`SELECT count(*) FROM t WHERE ${where}`));
        kept = Number(reader.getRows()[0][0]);
    }
    console.log(`duckdb filter ${best} ${kept}`);
}

async function csv(file, peer) {
    const best = new Best();
    if (peer === 'duckdb') {
        const con = await duck();
        await best.time(() => con.run(`CREATE TABLE t AS SELECT * FROM read_csv('${file.replaceAll("'", "''")}')`));
        const rows = (await con.runAndReadAll('SELECT count(*) FROM t')).getRows()[0][0];
        console.log(`duckdb csv ${best} ${rows}`);
    } else {
        const df = await best.time(async () => pl.readCSV(file));
        console.log(`polars csv ${best} ${df.height}`);
    }
}
if (mode === 'csv')
    await csv(a, b);
else if (mode === 'pivot')
    await pivot(Number(a), Number(b));
else if (mode === 'filter')
    await filter(Number(a));
else
    console.error('usage: node columnar_peers.mjs csv FILE duckdb|polars | pivot ROWS KEYS | filter ROWS');
