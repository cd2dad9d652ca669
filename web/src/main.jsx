import './styles.css';
import './lib/native.js';
import { mount } from './mount.jsx';

mount(document);
