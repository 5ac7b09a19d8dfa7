"""The parts of the browser site's build (web/make_site.py puts them together)."""
