#!/usr/bin/python3
"""The precise model against PyEphem, an independent ephemeris.

Usage: check_against_pyephem.py PATH_TO_precise_sky_tool

At a few hundred instants from 1950 to 2100 and stations from pole to pole,
compares the Moon's and the Sun's topocentric azimuth and elevation (airless),
the Moon's geocentric distance and the station-Moon range, and the Moon's
elevation with refraction for a standard atmosphere; checks the sign and
size of the 1296 MHz echo Doppler of a station on the equator at moonrise and
moonset, against the textbook sum of the station's 465 m/s eastward motion
and the Moon's geocentric radial motion as PyEphem gives it. Prints the largest and the median differences; exits 1 when a
difference is over its limit.

PyEphem takes its date as UT and derives TT with its own Delta T, which for
the future grows faster than the frozen leap-second count; the tool is given
PyEphem's TT - UT for each instant so that both sides compute the same
moment. For past instants, where PyEphem's Delta T follows the record, the
model's own time scales are compared as well.
"""

import math
import random
import statistics
import subprocess
import sys

import ephem

# Limits, degrees and km: for every case, and for the median, which catches a
# systematic fault smaller than the single-case limit (a missing aberration
# of the Sun is 0.0057 degrees, the nutation up to 0.005 degrees).
ANGLE_LIMIT = 0.01
RANGE_LIMIT_KM = 20.0
ANGLE_MEDIAN_LIMIT = 0.002
RANGE_MEDIAN_LIMIT_KM = 5.0
# Near the zenith the azimuth is ill-conditioned; there only the angle on the
# sky counts.
AZIMUTH_ELEVATION_CUTOFF = 80.0

KM_PER_AU = 149597870.7

# Day numbers count from 30 Dec 1899, 0 h; PyEphem's dates from 31 Dec 1899, 12 h.
DAY_NUMBER_MINUS_EPHEM_DATE = 1.5


def ephem_date(day_number, time_of_day):
    return ephem.Date(day_number + time_of_day - DAY_NUMBER_MINUS_EPHEM_DATE)


def observer(lat, lon_west, height, date):
    obs = ephem.Observer()
    obs.lat = math.radians(lat)
    obs.lon = math.radians(-lon_west)  # PyEphem counts east positive
    obs.elevation = height
    obs.pressure = 0  # airless: no refraction
    obs.date = date
    return obs


def angle_on_sky(az1, el1, az2, el2):
    r = math.radians
    c = (math.sin(r(el1)) * math.sin(r(el2))
         + math.cos(r(el1)) * math.cos(r(el2)) * math.cos(r(az1 - az2)))
    return math.degrees(math.acos(max(-1.0, min(1.0, c))))


def azimuth_difference(a, b):
    return abs((a - b + 180) % 360 - 180)


def run_tool(tool, lines, frequency_mhz=1296):
    out = subprocess.run([tool, str(frequency_mhz)], input="\n".join(lines) + "\n",
                         capture_output=True, text=True, check=True).stdout.splitlines()
    rows = []
    for text in out:
        if text.startswith("error"):
            raise SystemExit("the tool rejected a case: " + text)
        rows.append([float(v) for v in text.split()])
    return rows


# Column positions in the tool's output.
MOON_DISTANCE = 3
STATION_BASE = (6, 15)
MOON_AZ, MOON_EL, MOON_RANGE, MOON_RATE, SUN_AZ, SUN_EL, _, _, ECHO = range(9)


def make_cases(rng, count, first, last):
    cases = []
    start = ephem.Date(first)
    end = ephem.Date(last)
    fixed_latitudes = [89.9, -89.9, 0.0, 66.6, -66.6]
    for i in range(count):
        date = ephem.Date(start + rng.random() * (end - start))
        stations = []
        for k in range(2):
            if i < len(fixed_latitudes) and k == 0:
                lat = fixed_latitudes[i]
            else:
                lat = math.degrees(math.asin(rng.uniform(-1, 1)))  # even over the sphere
            stations.append((lat, rng.uniform(-180, 180), rng.uniform(0, 4000)))
        cases.append((date, stations))
    return cases


def tool_line(date, stations, tt_minus_ut, refraction=0):
    day = float(date) + DAY_NUMBER_MINUS_EPHEM_DATE
    whole = math.floor(day)
    parts = ["%.1f" % whole, "%.12f" % (day - whole), "-" if tt_minus_ut is None else "%.6f" % tt_minus_ut]
    for lat, lon_west, height in stations:
        parts += ["%.8f" % lat, "%.8f" % lon_west, "%.3f" % height]
    parts.append(str(refraction))
    return " ".join(parts)


def summarise(name, values, limit, unit, median_limit=None):
    worst = max(values)
    median = statistics.median(values)
    print("%-34s n=%4d  max %.5f  median %.5f %s  (limits %g, median %s)"
          % (name, len(values), worst, median, unit, limit, median_limit))
    return worst <= limit and (median_limit is None or median <= median_limit)


def check_positions(tool, rng, count, first, last, own_time_scales):
    print("%d instants %s to %s, %s:" % (count, first, last,
          "the model's own TT - UTC" if own_time_scales else "PyEphem's TT - UT"))
    cases = make_cases(rng, count, first, last)
    lines = [tool_line(date, stations, None if own_time_scales else ephem.delta_t(date))
             for date, stations in cases]
    rows = run_tool(tool, lines)

    moon_sky, moon_az, moon_el, sun_sky, sun_az, sun_el = [], [], [], [], [], []
    geo_distance, station_range = [], []
    for (date, stations), row in zip(cases, rows):
        moon = ephem.Moon()
        sun = ephem.Sun()
        for k, (lat, lon_west, height) in enumerate(stations):
            obs = observer(lat, lon_west, height, date)
            moon.compute(obs)
            sun.compute(obs)
            b = STATION_BASE[k]
            for body, sky, az_list, el_list, az_col, el_col in (
                    (moon, moon_sky, moon_az, moon_el, MOON_AZ, MOON_EL),
                    (sun, sun_sky, sun_az, sun_el, SUN_AZ, SUN_EL)):
                ref_az, ref_el = math.degrees(body.az), math.degrees(body.alt)
                az, el = row[b + az_col], row[b + el_col]
                sky.append(angle_on_sky(az, el, ref_az, ref_el))
                el_list.append(abs(el - ref_el))
                if abs(ref_el) < AZIMUTH_ELEVATION_CUTOFF and abs(lat) < 89:
                    az_list.append(azimuth_difference(az, ref_az))
            # Computed for an observer, PyEphem's earth_distance is the
            # observer's distance.
            station_range.append(abs(row[b + MOON_RANGE] - moon.earth_distance * KM_PER_AU))
        geocentric = ephem.Moon(date)
        geo_distance.append(abs(row[MOON_DISTANCE] - geocentric.earth_distance * KM_PER_AU))

    ok = True
    for name, values in (("Moon azimuth", moon_az), ("Moon elevation", moon_el),
                         ("Moon direction, angle on the sky", moon_sky), ("Sun azimuth", sun_az),
                         ("Sun elevation", sun_el), ("Sun direction, angle on the sky", sun_sky)):
        ok &= summarise(name, values, ANGLE_LIMIT, "deg", ANGLE_MEDIAN_LIMIT)
    for name, values in (("Moon distance from the centre", geo_distance),
                         ("Moon range from the station", station_range)):
        ok &= summarise(name, values, RANGE_LIMIT_KM, "km", RANGE_MEDIAN_LIMIT_KM)
    return ok


def check_refraction(tool, rng):
    """With refraction on, the Moon's elevation against PyEphem's refracted
    one for the same standard atmosphere at the station's height, from 1
    degree up (nearer the horizon the two formulas and the weather part)."""
    cases = make_cases(rng, 300, "1990/1/1", "2040/12/31")
    cases = [(date, [(lat, lon_west, rng.choice([0.0, 1500.0, 4500.0])) for lat, lon_west, _ in stations])
             for date, stations in cases]
    rows = run_tool(tool, [tool_line(date, stations, ephem.delta_t(date), refraction=1) for date, stations in cases])
    differences = []
    for (date, stations), row in zip(cases, rows):
        for k, (lat, lon_west, height) in enumerate(stations):
            obs = observer(lat, lon_west, height, date)
            obs.pressure = 1013.25 * (1 - 2.25577e-5 * height) ** 5.25588
            obs.temp = 15 - 0.0065 * height
            moon = ephem.Moon(obs)
            reference = math.degrees(moon.alt)
            if reference >= 1:
                differences.append(abs(row[STATION_BASE[k] + MOON_EL] - reference))
    return summarise("Moon elevation with refraction", differences, ANGLE_LIMIT, "deg", ANGLE_MEDIAN_LIMIT)


def check_doppler_at_rise_and_set(tool, rng):
    """A station on the equator sees the Moon come towards it at moonrise
    (echo shifted up) and go away at moonset (shifted down). The textbook
    figure: the station moves east at 465.1 m/s, of which sin(azimuth) lies
    along a horizontal line of sight, and the Moon's distance from the
    Earth's centre changes by its own radial speed; the echo moves by
    -2 f v / c. The Moon's motion across the line of sight seen from the
    station rather than the centre adds up to about 20 m/s, hence the
    tolerance."""
    ok = True
    lines, events = [], []
    equator_speed_km_s = 0.4651
    for i in range(40):
        lon_west = rng.uniform(-180, 180)
        obs = observer(0.0, lon_west, 0.0, ephem.Date(ephem.Date("1960/1/1") + rng.random() * 50000))
        moon = ephem.Moon()
        for kind, when in (("rise", obs.next_rising(moon, use_center=True)),
                           ("set", obs.next_setting(moon, use_center=True))):
            stations = [(0.0, lon_west, 0.0), (0.0, lon_west, 0.0)]
            lines.append(tool_line(when, stations, ephem.delta_t(when)))
            at = observer(0.0, lon_west, 0.0, when)
            moon.compute(at)
            step = 60 * ephem.second
            radial = (ephem.Moon(ephem.Date(when + step)).earth_distance
                      - ephem.Moon(ephem.Date(when - step)).earth_distance) * KM_PER_AU / 120
            range_rate = radial - equator_speed_km_s * math.sin(moon.az)
            events.append((kind, -2 * 1296e6 * range_rate / 299792.458))
    rows = run_tool(tool, lines)
    sizes, misses = [], []
    for (kind, textbook), row in zip(events, rows):
        b = STATION_BASE[0]
        echo = row[b + ECHO]
        elevation = row[b + MOON_EL]
        if abs(elevation) > 0.05:
            print("Moon %s: elevation %.4f deg, not on the horizon" % (kind, elevation))
            ok = False
        if (kind == "rise" and echo <= 0) or (kind == "set" and echo >= 0):
            print("Moon %s: echo Doppler %+.1f Hz has the wrong sign" % (kind, echo))
            ok = False
        sizes.append(abs(echo))
        misses.append(abs(echo - textbook))
    print("1296 MHz echo Doppler at moonrise/moonset on the equator: %.0f to %.0f Hz, median %.0f Hz"
          % (min(sizes), max(sizes), statistics.median(sizes)))
    ok &= summarise("echo Doppler against the textbook", misses, 250, "Hz")
    return ok


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    tool = sys.argv[1]
    rng = random.Random(20261216)
    ok = check_positions(tool, rng, 300, "1950/1/1", "2100/12/31", False)
    # Up to now PyEphem's Delta T follows the record, so the model's own time
    # scales (the leap-second table) can be compared as they are.
    ok &= check_positions(tool, rng, 100, "1973/1/1", "2025/12/31", True)
    ok &= check_refraction(tool, rng)
    ok &= check_doppler_at_rise_and_set(tool, rng)
    print("PASS" if ok else "FAIL")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
